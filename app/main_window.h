// g_hMainWnd: the main panel's window, set when it initialises; the target of the download
// engine's and the workers' messages.
#pragma once

#include <atomic>

#include "platform/message_window.h"

namespace vantor::app {

extern std::atomic<platform::WindowHandle> g_hMainWnd;

}  // namespace vantor::app
