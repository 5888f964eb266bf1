/*
 * Converts raw panel-update codes into typed updates, and posts typed updates to run on the panel
 * window's thread.
 */
#include "app/panel_update.h"

#include "download/download_panel.h"

namespace vantor::app {

std::optional<PanelUpdate> panelUpdateOf(platform::MessageParam wParam, platform::MessageValue lParam) {
  if (wParam == kPanelUpdateDownloadButton) return DownloadButtonUpdate{lParam != 0};
  // Each progress code maps to slot wParam minus the first progress code, so code 4 gives slot 2.
  if (wParam >= kPanelUpdateFirstProgress && wParam < kPanelUpdateFirstProgress + download::kSlotCount)
    return SlotProgressUpdate{static_cast<int>(wParam - kPanelUpdateFirstProgress), static_cast<long>(lParam)};
  return std::nullopt;
}

bool PostPanelUpdate(platform::WindowHandle window, PanelUpdateTarget& target, PanelUpdate update) {
  return platform::PostCall(window, [&target, update = std::move(update)] { target.OnPanelUpdate(update); });
}

}  // namespace vantor::app
