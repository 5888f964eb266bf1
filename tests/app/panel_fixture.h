// The main panel under test: message boxes and file dialogs answered by doubles, the window
// shown on the offscreen platform, screenshots into the build folder.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/rs232_test_dlg.h"
#include "platform/ui_services.h"
#include "tests/support/ui_doubles.h"

namespace vantor::test {

class PanelHarness {
 public:
  explicit PanelHarness(serial::ComPortMap ports = serial::ComPortMap(),
                        std::string aboutText = "Maxel Information(&A)...");
  ~PanelHarness();

  app::CRS232TestDlg& panel() { return *panel_; }
  std::vector<std::string> statusLines() const;
  bool enabled(int id) const { return panel_->IsDlgItemEnabled(id); }
  std::string editText(int id) const;
  // Clicks a control as the operator would (its command goes through the panel's dispatch).
  void click(int id);
  // Clicks Download and runs the event loop until the download has ended (guard: 60 s).
  bool download();
  // Runs the event loop until the panel shows a device's presence (its status line included);
  // false when none shows (guard: the default wait).
  bool deviceShown();
  void saveScreenshot(const std::string& name);

  RecordingBoxes boxes;
  ScriptedFiles files;

 private:
  std::unique_ptr<app::CRS232TestDlg> panel_;
};

// Writes a download file (header area for `payload` bytes of flash `kind` at `address`, then
// the payload) and returns the payload.
std::vector<std::uint8_t> makeDownloadFile(const std::string& path, std::uint8_t kind, std::uint32_t address,
                                           std::size_t payload, int seed);

}  // namespace vantor::test
