// The main panel with a release bundle: opened from the window's menu by keyboard, it fills the
// slots with its members and the title with its label, and Download sends from it; a bad bundle
// is refused by name with the reason and changes nothing; a bundle changed after its check is
// not sent; Browse leaves the bundle.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/resource_ids.h"
#include "bundle/bundle_writer.h"
#include "panel_fixture.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_files.h"

namespace vantor::test {
namespace {

using namespace vantor::app;
using ::testing::HasSubstr;
using bundle::testing::DownloadFileRecipe;

class PanelBundle : public ::testing::Test {
 protected:
  PanelBundle() {
    dir = std::filesystem::path(sim.dir()) / "files";
    std::filesystem::create_directories(dir);
    bundle::BundleRequest request;
    request.label = "Q8-NV 4.2 EU";
    request.output = path;
    request.files[0] = bundle::testing::writeDownloadFile(dir / "Q8_relRe.hdr", fwRecipe);
    request.files[2] = bundle::testing::writeDownloadFile(dir / "Vo_relRe.hdr", voiceRecipe);
    const common::FileError error = bundle::createBundle(request);
    EXPECT_FALSE(error.failed()) << error.message();
  }

  // Opens `file` with "Open Bundle..." and waits for the check: by the keyboard as the operator
  // would (Alt+F, then B), or through the panel's command dispatch as the menu item sends it (the
  // offscreen platform leaves a menu that has closed the active window, so Alt+F works once).
  void openBundle(const std::string& file, bool byKeyboard = true) {
    h.files.single.push_back(file);
    if (byKeyboard) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&h.panel()));
      QTest::keyClick(&h.panel(), Qt::Key_F, Qt::AltModifier);
      QWidget* popup = QApplication::activePopupWidget();
      ASSERT_NE(popup, nullptr) << "Alt+F opens the File menu";
      QTest::keyClick(popup, Qt::Key_B);
    } else {
      h.panel().WindowProc(platform::WM_COMMAND, ID_OPEN_BUNDLE, 0);
    }
    ASSERT_TRUE(h.panel().bundleChecking());
    EXPECT_THAT(h.panel().windowTitle().toStdString(),
                ::testing::EndsWith(" - checking " + std::filesystem::path(file).filename().string() + "..."));
    EXPECT_FALSE(h.enabled(IDC_DOWNLOAD)) << "nothing is sent while the bundle is checked";
    ASSERT_TRUE(pumpUntil([&] { return !h.panel().bundleChecking(); }));
  }

  // Before the bundle: the device's arrival has its status line first.
  void waitForDevice() { ASSERT_TRUE(h.deviceShown()) << "the poll finds it"; }

  Bytes payloadOf(const DownloadFileRecipe& recipe) {
    const Bytes file = bundle::testing::downloadFileBytes(recipe);
    return Bytes(file.begin() + format::kHeaderAreaSize, file.end());
  }

  void expectBundleInSlots() {
    EXPECT_EQ(h.panel().slotPath(0), path + ":Q8_relRe.hdr");
    EXPECT_EQ(h.editText(IDC_FW_PATH), path + ":Q8_relRe.hdr");
    EXPECT_EQ(h.panel().slotPath(1), "") << "a slot the bundle lacks is empty";
    EXPECT_EQ(h.editText(IDC_DB_PATH), "");
    EXPECT_EQ(h.panel().slotPath(2), path + ":Vo_relRe.hdr");
    EXPECT_EQ(h.panel().windowTitle().toStdString(), "Q8-NV (Downloader) - Q8-NV 4.2 EU");
  }

  SimProcess sim;
  std::filesystem::path dir;
  const std::string path = sim.dir() + "/files/release.zip";
  const DownloadFileRecipe fwRecipe{format::DownloadPort::Usb, format::FlashKind::SerialFlash, 0x2000, 9000 / 64 * 64, 21};
  const DownloadFileRecipe voiceRecipe{format::DownloadPort::Usb, format::FlashKind::NandFlash, 32, 4096, 22};
  PanelHarness h;
};

TEST_F(PanelBundle, OpenedByKeyboardItFillsTheSlotsAndDownloadSendsFromIt) {
  waitForDevice();
  // A loose file chosen before: the bundle takes the place of all four slots.
  const std::string loose = (dir / "Db_looseRe.hdr").string();
  bundle::testing::writeDownloadFile(loose, {});
  h.files.single.push_back(loose);
  h.click(IDC_DB_BROWSE);
  ASSERT_EQ(h.panel().slotPath(1), loose);

  openBundle(path);
  EXPECT_TRUE(h.boxes.boxes.empty()) << h.boxes.texts().front();
  expectBundleInSlots();
  EXPECT_EQ(h.files.filters.back(), "Release bundle (*.zip) |*.zip|All files (*) |*||");
  const auto lines = h.statusLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{path + ":Q8_relRe.hdr Selected F/W !!", path + ":Vo_relRe.hdr Selected Voice!!"}));
  EXPECT_TRUE(h.enabled(IDC_DOWNLOAD));
  h.saveScreenshot("main_panel_with_bundle");

  ASSERT_TRUE(h.download());
  EXPECT_EQ(h.statusLines().back(), "-> Voice: 4096 bytes sent [device " + simDeviceNamed() + "]");
  const auto transfers = sim.waitForTransfers(2);
  ASSERT_EQ(transfers.size(), 2u) << "the loose file chosen before is not sent";
  EXPECT_EQ(sim.readFlash(2, fwRecipe.startAddress, fwRecipe.payload), payloadOf(fwRecipe));
  EXPECT_EQ(sim.readFlash(3, voiceRecipe.startAddress, voiceRecipe.payload), payloadOf(voiceRecipe));

  // Browse, even cancelled, leaves the bundle: none of its members stays in a slot.
  h.click(IDC_FONT_BROWSE);
  for (int id : {IDC_FW_PATH, IDC_DB_PATH, IDC_VOICE_PATH, IDC_FONT_PATH}) EXPECT_EQ(h.editText(id), "") << id;
  EXPECT_EQ(h.panel().windowTitle().toStdString(), "Q8-NV (Downloader)");
}

TEST_F(PanelBundle, ABadBundleIsRefusedByNameAndChangesNothing) {
  waitForDevice();
  openBundle(path);
  for (const char* fault : {"truncated", "hash", "dotdot", "version"}) {
    SCOPED_TRACE(fault);
    const auto& all = bundle::testing::badBundles();
    const auto bad = std::find_if(all.begin(), all.end(), [&](const auto& b) { return std::string(b.fault) == fault; });
    ASSERT_NE(bad, all.end());
    const std::string badPath = (dir / "bad.zip").string();
    bundle::testing::makeBadBundle(fault, dir, badPath);
    const std::vector<std::string> linesBefore = h.statusLines();
    h.boxes.boxes.clear();
    openBundle(badPath, false);
    ASSERT_EQ(h.boxes.boxes.size(), 1u);
    EXPECT_EQ(h.boxes.boxes[0].caption, "Open Bundle");
    EXPECT_THAT(h.boxes.boxes[0].text, HasSubstr(badPath + ": "));
    EXPECT_THAT(h.boxes.boxes[0].text, HasSubstr(bad->reason));
    expectBundleInSlots();
    EXPECT_EQ(h.statusLines(), linesBefore);
    EXPECT_TRUE(h.enabled(IDC_FW_BROWSE)) << "the commands are back";
  }
  // The bundle itself changed since it was opened: its slots are not sent.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  ASSERT_TRUE(h.download());
  EXPECT_EQ(h.statusLines().back(), "-> Voice: release.zip:Vo_relRe.hdr not sent, the bundle changed after it was checked");
  EXPECT_TRUE(sim.transfers().empty()) << "nothing sent";
}

// Closed while a bundle is being checked: the check stops and the panel closes without a box.
TEST_F(PanelBundle, ClosingDuringTheCheckStopsItAndCloses) {
  h.files.single.push_back(path);
  h.panel().OnOpenBundle();
  ASSERT_TRUE(h.panel().bundleChecking());
  h.panel().OnTerminate();
  EXPECT_TRUE(pumpUntil([&] { return !h.panel().isVisible(); }));
  EXPECT_FALSE(h.panel().bundleChecking());
  EXPECT_TRUE(h.boxes.boxes.empty());
}

}  // namespace
}  // namespace vantor::test
