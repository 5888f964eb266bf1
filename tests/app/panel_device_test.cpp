// The main panel against the device simulator: a download, the presence poll, Read USB.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/resource_ids.h"
#include "download/usb_library.h"
#include "download/usb_transport.h"
#include "format/download_header.h"
#include "panel_fixture.h"
#include "platform/bitmap_button.h"
#include "platform/text_edit.h"
#include "tests/support/sim_process.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::test {
namespace {

using namespace vantor::app;

struct SlotCase {
  const char* name;
  std::uint8_t kind;
  std::uint32_t address;
  std::size_t payload;
  int finalPos;  // the bar's last position: payload / (payload / 100), or the raw count
};

TEST(PanelDevice, DownloadIntoTheSimulatorLogsFiveLinesAndAResultPerSlotAndEndsEachBar) {
  SimProcess::Options options;
  options.serial = "Q8-0007";
  SimProcess sim(options);
  const std::filesystem::path dir = std::filesystem::path(sim.dir()) / "files";
  std::filesystem::create_directories(dir);
  const SlotCase slots[] = {
      {"Q8_fwRe.hdr", 1, 0x10000, 40000, 100},  // S = 400: 20 chunks, ends at 100
      {"Db_gpsRe.hdr", 2, 0x200000, 10000, 100},
      {"Vo_voiceRe.hdr", 3, 0x10, 4097, 102},   // S = 40: 51, 102, 102; drawn empty (> 100)
      {"Font_aRe.hdr", 2, 0x300000, 0, 0},      // no payload: one write of 0 bytes
  };
  PanelHarness h;
  std::vector<std::vector<std::uint8_t>> payloads;
  for (int i = 0; i < 4; ++i) {
    const std::string path = (dir / slots[i].name).string();
    payloads.push_back(makeDownloadFile(path, slots[i].kind, slots[i].address, slots[i].payload, i));
    h.files.single.push_back(path);
  }
  for (int id : {IDC_FW_BROWSE, IDC_DB_BROWSE, IDC_VOICE_BROWSE, IDC_FONT_BROWSE}) h.click(id);
  // The poll's flag is set on its thread; the face follows when the panel shows the answer.
  ASSERT_TRUE(pumpUntil([&] { return h.panel().usbFace() == IDB_USB_PRESENT; })) << "the poll finds the device";
  EXPECT_TRUE(h.panel().usbPresent());
  ASSERT_TRUE(h.enabled(IDC_DOWNLOAD));

  const std::size_t before = h.statusLines().size();
  ASSERT_TRUE(h.download());
  EXPECT_TRUE(h.boxes.boxes.empty()) << h.boxes.boxes.front().text;
  EXPECT_TRUE(h.enabled(IDC_DOWNLOAD)) << "enabled at the end";

  const auto lines = h.statusLines();
  ASSERT_EQ(lines.size(), before + 24);
  const char* flash[] = {"", "e-flash", "Serial", "NAND"};
  // Each result names the device that received it.
  const std::string device = " [device " + simDeviceNamed("Q8-0007") + "]";
  const std::string results[] = {"-> F/W: 40000 bytes sent" + device, "-> GPS DB: 10000 bytes sent" + device,
                                 "-> Voice: 4097 bytes sent" + device, "-> Font: 0 bytes sent" + device};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = before + 6 * static_cast<std::size_t>(i);
    const std::uint32_t shown = slots[i].kind == 3 ? slots[i].address << 9 : slots[i].address;
    char address[64];
    std::snprintf(address, sizeof address, "-> start address: 0x%08x", shown);
    EXPECT_EQ(lines[at], "-> port: USB");
    EXPECT_EQ(lines[at + 1], std::string("-> flash memory: ") + flash[slots[i].kind]);
    EXPECT_EQ(lines[at + 2], address);
    EXPECT_EQ(lines[at + 3], "-> file size: " + std::to_string(slots[i].payload) + " bytes");
    EXPECT_TRUE(std::regex_match(lines[at + 4], std::regex(R"(-> Time : \d{4}/\d{1,2}/\d{1,2}/\d{1,2}/\d{1,2}/\d{1,2} )")))
        << lines[at + 4];
    EXPECT_EQ(lines[at + 5], results[i]);
    EXPECT_EQ(h.panel().progressBar(i)->GetPos(), slots[i].finalPos) << slots[i].name;
  }

  const auto transfers = sim.waitForTransfers(4);
  ASSERT_EQ(transfers.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(transfers[i].kind, "download");
    EXPECT_EQ(transfers[i].payloadLength, slots[i].payload);
    EXPECT_EQ(transfers[i].sha256, sha256Hex(payloads[i].data(), payloads[i].size()));
    EXPECT_EQ(transfers[i].end, "closed");
    EXPECT_EQ(sim.readFlash(slots[i].kind, slots[i].address, payloads[i].size()), payloads[i]);
  }
  EXPECT_EQ(transfers[3].writes, (std::vector<std::size_t>{20, 0}));

  EXPECT_TRUE(h.enabled(IDC_DOWNLOAD)) << "the update queued at the end came before the run's end";
  h.saveScreenshot("main_panel_after_download");
}

// The poll's answers as the panel shows them: an absent device blinks amber and disables
// Download at every answer; the first present one turns green, enables Read USB and slows the
// poll to once a second for good. The face's tip names the device, and a status line says when
// it comes and goes.
TEST(PanelDevice, AbsentDeviceBlinksAmberAndDisablesDownloadThenPresentTurnsGreen) {
  SimProcess::Options options;
  options.present = false;
  options.serial = "Q8-0042";
  SimProcess sim(options);
  PanelHarness h;
  std::vector<int> faces;
  for (int i = 0; i < 4; ++i) {
    h.panel().EnableDlgItem(IDC_DOWNLOAD, true);
    h.panel().OnPresence(PresenceAnswer{});
    faces.push_back(h.panel().usbFace());
    EXPECT_FALSE(h.enabled(IDC_DOWNLOAD));
  }
  EXPECT_EQ(faces, (std::vector<int>{IDB_USB_ABSENT_A, IDB_USB_ABSENT_B, IDB_USB_ABSENT_A, IDB_USB_ABSENT_B}));
  EXPECT_EQ(h.panel().TimerPeriod(kPresenceTimer), 100);
  EXPECT_FALSE(h.enabled(IDC_READ_USB));
  EXPECT_FALSE(h.panel().usbPresent());
  EXPECT_EQ(h.panel().usbButton()->toolTip().toStdString(), "No device connected");
  EXPECT_TRUE(h.statusLines().empty()) << "no device came or went";

  sim.present();
  h.panel().EnableDlgItem(IDC_DOWNLOAD, false);
  ASSERT_TRUE(pumpUntil([&] { return h.panel().usbFace() == IDB_USB_PRESENT; }, 3000)) << "the timer polls";
  EXPECT_TRUE(h.panel().usbPresent());
  EXPECT_EQ(h.panel().usbButton()->grab().toImage().pixelColor(0, 0), QColor(181, 230, 29));
  EXPECT_TRUE(h.enabled(IDC_READ_USB));
  EXPECT_FALSE(h.enabled(IDC_DOWNLOAD)) << "the device's arrival does not enable Download";
  EXPECT_EQ(h.panel().TimerPeriod(kPresenceTimer), 1000);
  EXPECT_EQ(h.panel().usbButton()->toolTip().toStdString(), "Device connected: " + simDeviceNamed("Q8-0042"));
  EXPECT_EQ(h.statusLines(), std::vector<std::string>{"-> Device connected: " + simDeviceNamed("Q8-0042")});
  h.panel().OnTimer(kPresenceTimer);
  pump(300);
  EXPECT_EQ(h.statusLines().size(), 1u) << "a device that stays is not announced again";

  // Gone again: amber at the next poll, and the poll stays at once a second.
  sim.absent();
  h.panel().OnTimer(kPresenceTimer);
  ASSERT_TRUE(pumpUntil([&] { return h.panel().usbFace() != IDB_USB_PRESENT; }, 3000));
  EXPECT_FALSE(h.panel().usbPresent());
  EXPECT_EQ(h.panel().TimerPeriod(kPresenceTimer), 1000);
  ASSERT_FALSE(h.statusLines().empty());
  EXPECT_EQ(h.statusLines().back(), "-> Device disconnected: " + simDeviceNamed("Q8-0042"));
  EXPECT_EQ(h.panel().usbButton()->toolTip().toStdString(), "No device connected");
}

// The poll runs beside the panel: a tick only asks for it, and its answer is shown when the
// panel's loop gets to it, so loading the library and looking at the bus never hold the panel.
TEST(PanelDevice, APollTickReturnsBeforeItsAnswerIsShown) {
  SimProcess::Options options;
  options.present = false;
  SimProcess sim(options);
  PanelHarness h;
  ASSERT_TRUE(pumpUntil([&] { return h.panel().usbFace() == IDB_USB_ABSENT_A; }, 3000)) << "the first answer";
  for (int i = 0; i < 3; ++i) {
    const int face = h.panel().usbFace();
    h.panel().OnTimer(kPresenceTimer);
    EXPECT_EQ(h.panel().usbFace(), face) << "the answer is not shown within the tick";
    ASSERT_TRUE(pumpUntil([&] { return h.panel().usbFace() != face; }, 3000)) << "the answer arrives";
  }
}

TEST(PanelDevice, ReadUsbShowsTheDeviceConsoleUntilTheDeviceGoes) {
  SimProcess sim;
  PanelHarness h;
  ASSERT_TRUE(pumpUntil([&] { return h.enabled(IDC_READ_USB); }));
  h.click(IDC_READ_USB);
  EXPECT_TRUE(h.boxes.boxes.empty());
  EXPECT_FALSE(h.enabled(IDC_READ_USB));
  EXPECT_TRUE(h.panel().readerRunning());
  ASSERT_TRUE(pumpUntil([&] {
    return h.panel().console()->GetWindowText().find("Q8-NV console\r\n") != std::string::npos;
  })) << h.panel().console()->GetWindowText();
  sim.say("hello\r\n");
  ASSERT_TRUE(pumpUntil([&] { return h.panel().console()->GetWindowText().find("hello\r\n") != std::string::npos; }));
  const auto transfers = sim.waitForTransfers(1);
  EXPECT_EQ(transfers[0].kind, "console");
  EXPECT_EQ(transfers[0].preamble, std::vector<std::uint8_t>{0x40});

  sim.absent();
  ASSERT_TRUE(pumpUntil([&] { return !h.panel().readerRunning(); }, 5000)) << "the reader ends";
  EXPECT_FALSE(h.enabled(IDC_READ_USB)) << "until the device is back";
  sim.present();
  ASSERT_TRUE(pumpUntil([&] { return h.enabled(IDC_READ_USB); }, 3000));
}

// A refused pipe: the box's first line is the panel's own, and the console stays idle.
TEST(PanelDevice, ReadUsbWithoutAPipeSaysSo) {
  SimProcess sim;
  PanelHarness h;
  ASSERT_TRUE(pumpUntil([&] { return h.enabled(IDC_READ_USB); }));
  sim.refuse("PIPE00");
  h.click(IDC_READ_USB);
  ASSERT_TRUE(pumpUntil([&] { return !h.boxes.boxes.empty(); })) << "the open runs beside the panel";
  ASSERT_EQ(h.boxes.boxes.size(), 1u);
  EXPECT_EQ(h.boxes.boxes[0].text.rfind("Can't open USB device.\n", 0), 0u) << h.boxes.boxes[0].text;
  EXPECT_EQ(h.boxes.boxes[0].caption, "Error");
  EXPECT_EQ(h.boxes.boxes[0].kind, platform::kInformationBox);
  EXPECT_TRUE(h.enabled(IDC_READ_USB));
  EXPECT_FALSE(h.panel().readerRunning());
  EXPECT_TRUE(sim.transfers().empty()) << "no request reached the device";
}

// Another transfer holds the device, so the open of the output pipe waits (the simulator's busy
// wait) and is then refused: the panel keeps answering meanwhile, Read USB cannot be pressed
// twice, and the box says why under the panel's own line.
TEST(PanelDevice, ReadUsbWaitingForTheDeviceLeavesThePanelFreeAndNamesWhyItFailed) {
  SimProcess::Options options;
  options.busyWaitMs = 1500;
  SimProcess sim(options);
  PanelHarness h;
  ASSERT_TRUE(pumpUntil([&] { return h.enabled(IDC_READ_USB); }));
  download::LibraryUsbTransport other;
  char name[download::kPipeNameSize] = "PIPE00";
  const std::unique_ptr<download::UsbPipe> held = other.openFile(name);
  ASSERT_TRUE(held) << other.openFailure();

  const auto clicked = std::chrono::steady_clock::now();
  h.click(IDC_READ_USB);
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(1000))
      << "the click does not wait for the device";
  EXPECT_FALSE(h.enabled(IDC_READ_USB)) << "not twice while the open waits";
  EXPECT_TRUE(h.panel().readerRunning());
  EXPECT_TRUE(h.boxes.boxes.empty());

  ASSERT_TRUE(pumpUntil([&] { return !h.boxes.boxes.empty(); }, 10000));
  EXPECT_EQ(h.boxes.boxes[0].text, std::string("Can't open USB device.\n") + download::kAnotherTransferRunning);
  EXPECT_EQ(h.boxes.boxes[0].caption, "Error");
  EXPECT_TRUE(h.enabled(IDC_READ_USB));
  EXPECT_FALSE(h.panel().readerRunning());
}

TEST(PanelDevice, ClosingThePanelWhileTheReaderRunsEndsTheReader) {
  SimProcess sim;
  auto h = std::make_unique<PanelHarness>();
  ASSERT_TRUE(pumpUntil([&] { return h->enabled(IDC_READ_USB); }));
  h->click(IDC_READ_USB);
  ASSERT_TRUE(h->panel().readerRunning());
  const auto start = std::chrono::steady_clock::now();
  h.reset();  // joins the reader; its pending read returns within the receive time-out
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "guard";
  pump(50);  // text the reader posted before the end is dropped with the window
}

}  // namespace
}  // namespace vantor::test
