// WM_PANEL_UPDATE, the main panel's update message, as a typed value. The download run, the
// device console reader and Reset post it to the panel's window; the panel handles it on its own
// thread (CRS232TestDlg::OnPanelUpdate). Its codes keep their numbers, so a raw message reads the
// same:
//   code 0      the Download button enabled or disabled; then the controls are refreshed from
//               the panel's data
//   code 1      text of the device console, appended to the console edit
//   codes 2..5  the bar of slot code - 2 (F/W, GPS DB, Voice, Font) set to a position
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/message_window.h"

namespace vantor::app {

inline constexpr platform::MessageParam kPanelUpdateDownloadButton = 0;
inline constexpr platform::MessageParam kPanelUpdateConsoleText = 1;
inline constexpr platform::MessageParam kPanelUpdateFirstProgress = 2;

struct DownloadButtonUpdate {
  bool enable = false;
};
struct ConsoleTextUpdate {
  std::string text;
};
struct SlotProgressUpdate {
  int slot = 0;
  long position = 0;
};
using PanelUpdate = std::variant<DownloadButtonUpdate, ConsoleTextUpdate, SlotProgressUpdate>;

// The update a raw WM_PANEL_UPDATE stands for: code 0 (lParam non-zero enables) and codes 2..5.
// Nothing for any other code; a raw message carries no console text.
std::optional<PanelUpdate> panelUpdateOf(platform::MessageParam wParam, platform::MessageValue lParam);

// What handles the update on the panel's thread.
class PanelUpdateTarget {
 public:
  virtual ~PanelUpdateTarget() = default;
  virtual void OnPanelUpdate(const PanelUpdate& update) = 0;
};

// Posts `update` to the panel behind `window`: `target` handles it on the window's thread, in
// order with everything else posted there; never once the window has gone (false then).
bool PostPanelUpdate(platform::WindowHandle window, PanelUpdateTarget& target, PanelUpdate update);

}  // namespace vantor::app
