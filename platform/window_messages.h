// Message codes and the plain value types that travel with them. The codes keep the values the
// panels and workers have always used, so a message reads the same everywhere.
// Qt-free: engines and worker threads may include it.
#pragma once

#include <cstdint>

namespace vantor::platform {

// A message: its code, its two values (the unsigned one says which update, the signed one
// carries a number) and its result.
using MessageCode = unsigned int;
using MessageParam = std::uintptr_t;
using MessageValue = std::intptr_t;
using MessageResult = std::intptr_t;
// A colour: red in bits 0..7, green in 8..15, blue in 16..23.
using Colour = std::uint32_t;

inline constexpr MessageCode WM_COMMAND = 0x0111;
inline constexpr MessageCode WM_SYSCOMMAND = 0x0112;
inline constexpr MessageCode WM_TIMER = 0x0113;
inline constexpr MessageCode WM_USER = 0x0400;

// Main panel: received serial text (the panel copies the port's line buffer).
inline constexpr MessageCode WM_COMM_TEXT = WM_USER + 1;
// Main panel: wParam 0 Download button enable, 1 console text, 2..5 slot progress (typed as
// app/panel_update.h; the console text travels only typed).
inline constexpr MessageCode WM_PANEL_UPDATE = WM_USER + 2;
// Voice data panel: wParam 0 finished, 1 progress, 2 OK enable.
inline constexpr MessageCode WM_VOICE_JOB_NOTIFY = WM_USER + 1;
// Codec failure report with a heap text.
inline constexpr MessageCode WM_CODEC_REPORT = WM_USER + 60;

// Each window tells its messages apart by code alone.
static_assert(WM_COMM_TEXT != WM_PANEL_UPDATE && WM_COMM_TEXT >= WM_USER && WM_CODEC_REPORT > WM_PANEL_UPDATE);

constexpr Colour rgb(int r, int g, int b) {
  return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
static_assert(rgb(1, 2, 3) == 0x030201 && redOf(rgb(1, 2, 3)) == 1 && blueOf(rgb(1, 2, 3)) == 3);

}  // namespace vantor::platform
