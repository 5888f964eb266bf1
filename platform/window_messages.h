// Window message codes and the plain value types that travel with them. The codes keep the
// values the panels and workers have always used, so a message reads the same everywhere.
// Qt-free: engines and worker threads may include it.
#pragma once

#include <cstdint>

namespace vantor::platform {

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using BOOL = int;
using COLORREF = std::uint32_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// Main panel: received serial text (the panel copies the port's line buffer).
inline constexpr UINT WM_COMM_TEXT = WM_USER + 1;
// Main panel: wParam 0 Download button enable, 1 console text (heap block, freed by the
// panel), 2..5 slot progress.
inline constexpr UINT WM_PANEL_UPDATE = WM_USER + 2;
// Voice data panel: wParam 0 finished, 1 progress, 2 OK enable.
inline constexpr UINT WM_VOICE_JOB_NOTIFY = WM_USER + 1;
// Codec failure report with a heap text.
inline constexpr UINT WM_CODEC_REPORT = WM_USER + 60;

// Colours: red in bits 0..7, green in 8..15, blue in 16..23.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace vantor::platform
