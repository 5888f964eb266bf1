/*
 * Builds the main panel for tests and drives it the way a user would. The constructor hands the
 * panel the harness's own message-box and file-dialog recorders, so tests can read the boxes shown
 * and queue the files that Browse will pick. The helpers read the status list and edit fields,
 * click buttons, and pump events until a download ends or the device face turns present.
 * makeDownloadFile writes a header area followed by a patterned payload.
 */
#include "panel_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "app/resource_ids.h"
#include "format/download_header.h"

namespace vantor::test {

PanelHarness::PanelHarness(serial::ComPortMap ports, std::string aboutText) {
  // Without a simulator (which sets the backend itself) the panel sees no device.
  if (std::getenv("RZ8USB_BACKEND") == nullptr) ::setenv("RZ8USB_BACKEND", "none", 1);
  // The panel keeps pointers to the harness members boxes and files, so they must outlive it.
  app::PanelOptions options;
  options.ui = platform::UiServices{&boxes, &files};
  options.comPorts = std::move(ports);
  options.aboutMenuText = std::move(aboutText);
  panel_ = std::make_unique<app::CRS232TestDlg>(std::move(options));
  panel_->Create();
}

// Resetting here, in the destructor body, destroys the panel before any member it points to is
// destroyed.
PanelHarness::~PanelHarness() { panel_.reset(); }

std::vector<std::string> PanelHarness::statusLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < panel_->statusList()->count(); ++i)
    lines.push_back(panel_->statusList()->item(i)->text().toStdString());
  return lines;
}

std::string PanelHarness::editText(int id) const {
  return panel_->item<QLineEdit>(id)->text().toStdString();
}

void PanelHarness::click(int id) {
  auto* button = panel_->item<QAbstractButton>(id);
  if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
  else button->click();  // hidden controls: the command they would send
}

bool PanelHarness::download() {
  click(app::IDC_DOWNLOAD);
  // Waits up to 60000 ms for downloadRunning to clear and returns the result of that wait.
  return pumpUntil([this] { return !panel_->downloadRunning(); }, 60000);
}

bool PanelHarness::deviceShown() {
  return pumpUntil([this] { return panel_->usbFace() == app::IDB_USB_PRESENT; });
}

void PanelHarness::saveScreenshot(const std::string& name) { test::saveScreenshot(*panel_, name); }

std::vector<std::uint8_t> makeDownloadFile(const std::string& path, std::uint8_t kind, std::uint32_t address,
                                           std::size_t payload, int seed) {
  format::DownloadHeader header;
  header.flashKind = kind;
  header.startAddress = address;
  header.size = static_cast<std::int32_t>(payload);
  // Whole 64-byte blocks only: a payload of 4097 gives 64 blocks.
  header.blockCount = static_cast<std::int32_t>(payload / 64);
  const format::HeaderArea area = format::serialize(header);
  std::vector<std::uint8_t> bytes(area.begin(), area.end());
  // Byte i is (i*31 + seed) & 0xFF; with seed 1 and i = 2 that is 63, so each seed gives a
  // different payload.
  for (std::size_t i = 0; i < payload; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 31 + seed) & 0xFF));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  // Drops the first 1024 bytes, so callers get the payload to compare against flash and the
  // transfer hash.
  return std::vector<std::uint8_t>(bytes.begin() + 1024, bytes.end());
}


}  // namespace vantor::test
