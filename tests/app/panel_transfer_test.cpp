// The main panel while the device is slow or stalled: it keeps painting, drops the input made
// meanwhile, says after each slot how it ended, and a close request ends the slot cleanly at a
// chunk boundary with the device holding a clean prefix.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/resource_ids.h"
#include "panel_fixture.h"
#include "tests/download/cut_short_cases.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_files.h"
#include "widgets/gradient_progress_ctrl.h"

namespace vantor::test {
namespace {

using namespace vantor::app;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSendTimeoutMs = 800;  // how long a stalled write waits for the device

// Records the position a bar has each time it is painted, and whether a download ran then.
class PaintWatch : public QObject {
 public:
  PaintWatch(widgets::CGradientProgressCtrl* bar, const CRS232TestDlg& panel) : bar_(bar), panel_(panel) {
    bar->installEventFilter(this);
  }
  ~PaintWatch() override { bar_->removeEventFilter(this); }
  // Positions painted while the download ran, other than its first and last.
  std::vector<int> paintedBetween(int first, int last) const {
    std::vector<int> out;
    for (const auto& [pos, running] : paints)
      if (running && pos != first && pos != last) out.push_back(pos);
    return out;
  }
  std::vector<std::pair<int, bool>> paints;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) paints.emplace_back(bar_->GetPos(), panel_.downloadRunning());
    return false;
  }

 private:
  widgets::CGradientProgressCtrl* bar_;
  const CRS232TestDlg& panel_;
};

// The tail of a result line of a slot that reached the simulator's device (which has no serial).
std::string onDevice() { return " [device " + simDeviceNamed() + "]"; }

bool hasLineIn(const PanelHarness& h, const std::string& line) {
  const auto lines = h.statusLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the device holds is a clean prefix of `payload`: whole chunks, in order, nothing else.
void expectCleanPrefix(const SimProcess& sim, const SimTransfer& t, const Bytes& payload, std::uint8_t kind,
                       std::uint32_t address) {
  EXPECT_EQ(t.kind, "download");
  EXPECT_EQ(t.payloadLength % 2048, 0u);
  ASSERT_LE(t.payloadLength, payload.size());
  EXPECT_EQ(t.sha256, sha256Hex(payload.data(), t.payloadLength));
  EXPECT_EQ(sim.readFlash(kind, address, t.payloadLength),
            Bytes(payload.begin(), payload.begin() + static_cast<long>(t.payloadLength)));
  EXPECT_EQ(sim.readFlash(kind, address + static_cast<std::uint32_t>(t.payloadLength), 2048), Bytes(2048, 0))
      << "nothing past the prefix";
}

SimProcess::Options withTimeout() {
  SimProcess::Options o;
  o.sendTimeoutMs = kSendTimeoutMs;
  return o;
}

class PanelTransfer : public ::testing::Test {
 protected:
  PanelTransfer() : sim(withTimeout()) {
    dir = std::filesystem::path(sim.dir()) / "files";
    std::filesystem::create_directories(dir);
  }

  // Makes a download file and picks it for `slot` through its Browse button.
  Bytes choose(int slot, const std::string& name, std::uint8_t kind, std::uint32_t address, std::size_t payload) {
    const std::string path = (dir / name).string();
    Bytes bytes = makeDownloadFile(path, kind, address, payload, slot + 1);
    h.files.single.push_back(path);
    h.click(kBrowse[slot]);
    return bytes;
  }
  void waitForDevice() { ASSERT_TRUE(h.deviceShown()) << "the poll finds it"; }
  void startDownload() {
    h.click(IDC_DOWNLOAD);
    ASSERT_TRUE(h.panel().downloadRunning());
  }
  int pos(int slot) { return h.panel().progressBar(slot)->GetPos(); }
  bool hasLine(const std::string& line) { return hasLineIn(h, line); }
  std::string lineMatching(const std::string& pattern) {
    for (const std::string& line : h.statusLines())
      if (std::regex_match(line, std::regex(pattern))) return line;
    return {};
  }

  void expectCleanPrefix(const SimTransfer& t, const Bytes& payload, std::uint8_t kind, std::uint32_t address) {
    vantor::test::expectCleanPrefix(sim, t, payload, kind, address);
  }

  static constexpr int kBrowse[4] = {IDC_FW_BROWSE, IDC_DB_BROWSE, IDC_VOICE_BROWSE, IDC_FONT_BROWSE};
  SimProcess sim;
  std::filesystem::path dir;
  PanelHarness h;
};

// A slow device: the bar is painted at positions between its first and last while the engine
// runs, the status lines come in meanwhile, and the panel's commands are disabled until the end.
// Then the keyboard is on the status list, where Return and Space start nothing.
TEST_F(PanelTransfer, ThePanelPaintsAndLocksItsCommandsWhileASlowDeviceTakesTheFile) {
  sim.command("slow 15");
  const Bytes payload = choose(0, "Q8_slowRe.hdr", 2, 0x10000, 60000);  // 30 chunks
  waitForDevice();
  PaintWatch watch(h.panel().progressBar(0), h.panel());
  QWidget* download = h.panel().GetDlgItem(IDC_DOWNLOAD);
  download->setFocus();  // the operator pressed Space on Download
  startDownload();
  for (int id : {IDC_DOWNLOAD, IDC_RESET, IDC_FW_BROWSE, IDC_HEADER_GEN}) EXPECT_FALSE(h.enabled(id)) << id;
  EXPECT_FALSE(h.panel().menuBar()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return pos(0) > 10 && pos(0) < 90; }, 20000)) << "progress arrives while it runs";
  EXPECT_TRUE(h.panel().downloadRunning());
  EXPECT_EQ(h.statusLines().size(), 7u) << "Browse line, the device's arrival and the five lines, shown while it runs";
  ASSERT_TRUE(pumpUntil([&] { return !h.panel().downloadRunning(); }, 30000));

  EXPECT_GE(watch.paintedBetween(0, 100).size(), 3u) << "the bar repainted while the engine ran";
  EXPECT_EQ(pos(0), 100);
  EXPECT_EQ(h.statusLines().back(), "-> F/W: 60000 bytes sent" + onDevice());
  for (int id : {IDC_DOWNLOAD, IDC_RESET, IDC_FW_BROWSE, IDC_HEADER_GEN}) EXPECT_TRUE(h.enabled(id)) << id;
  EXPECT_TRUE(h.panel().menuBar()->isEnabled());
  EXPECT_EQ(sim.waitForTransfers(1).at(0).sha256, sha256Hex(payload.data(), payload.size()));
  ASSERT_EQ(QApplication::focusWidget(), h.panel().statusList()) << "the keyboard is on the status list, not on Download";
  for (Qt::Key stray : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
    QTest::keyClick(QApplication::focusWidget(), stray);
    EXPECT_FALSE(h.panel().downloadRunning()) << "key " << stray << " started a download";
  }
  pump(200);
  EXPECT_EQ(sim.transfers().size(), 1u) << "nothing was sent again";
}

// A stalled device: a click on Reset, on Browse, Alt+H, Enter and Esc made during the transfer
// do nothing, neither then nor after the slot has failed; the result line says what the device
// holds.
TEST_F(PanelTransfer, InputMadeDuringAStalledTransferIsDropped) {
  const Bytes payload = choose(0, "Q8_stallRe.hdr", 2, 0x20000, 14000);
  waitForDevice();
  sim.command("stall-after " + std::to_string(20 + 2 * 2048));
  const std::vector<std::string> before = h.statusLines();
  startDownload();
  ASSERT_TRUE(pumpUntil([&] { return pos(0) == 29; }, 10000));
  ASSERT_TRUE(pumpUntil([&] { return sim.status()["stalled"] == "1"; })) << "the device has stopped taking";
  h.saveScreenshot("main_panel_during_stalled_transfer");

  h.files.single.push_back(std::string("/elsewhere/Q8_otherRe.hdr"));
  QTest::mouseClick(h.panel().GetDlgItem(IDC_RESET), Qt::LeftButton);
  QTest::mouseClick(h.panel().GetDlgItem(IDC_FW_BROWSE), Qt::LeftButton);
  QTest::keyClick(&h.panel(), Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opened";
  QTest::keyClick(h.panel().statusList(), Qt::Key_Return);
  QTest::keyClick(h.panel().GetDlgItem(IDC_FW_PATH), Qt::Key_Escape);
  EXPECT_TRUE(h.panel().isVisible());

  ASSERT_TRUE(pumpUntil([&] { return !h.panel().downloadRunning(); }, 30000));
  pump(100);
  EXPECT_TRUE(h.panel().isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(h.files.single.size(), 1u) << "Browse did not run";
  EXPECT_EQ(h.panel().slotPath(0), (dir / "Q8_stallRe.hdr").string()) << "Reset did not run";
  const auto lines = h.statusLines();
  ASSERT_EQ(lines.size(), before.size() + 6) << "nothing wiped";
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(before.size())), before);
  EXPECT_TRUE(std::regex_match(lines.back(),
                               std::regex(R"(-> F/W: stopped at 29 % \(4096 of 14000 bytes of Q8_stallRe.hdr sent\), timed out.*)")))
      << lines.back();
  EXPECT_TRUE(h.enabled(IDC_RESET));
  h.saveScreenshot("main_panel_after_failed_transfer");

  sim.resume();
  const auto transfers = sim.waitForTransfers(1);
  expectCleanPrefix(transfers.at(0), payload, 2, 0x20000);
  EXPECT_EQ(transfers.at(0).payloadLength, 4096u);
}

// After each slot one line says how it went: a slot sent whole, one that died when the device
// was unplugged part way, one whose file is no download file.
TEST_F(PanelTransfer, EachSlotEndsWithOneLineSayingWhatTheDeviceHolds) {
  const Bytes fw = choose(0, "Q8_okRe.hdr", 2, 0x0, 40000);
  const Bytes db = choose(1, "Db_cutRe.hdr", 2, 0x100000, 14000);
  const std::string notHdr = (dir / "Vo_plainRe.hdr").string();
  std::ofstream(notHdr) << "this is no download file at all";
  h.files.single.push_back(notHdr);
  h.click(IDC_VOICE_BROWSE);
  waitForDevice();
  sim.unplugAfter(20 + 40000 + 20 + 2 * 2048);
  ASSERT_TRUE(h.download());

  EXPECT_TRUE(hasLine("-> F/W: 40000 bytes sent" + onDevice()));
  EXPECT_TRUE(hasLine("-> GPS DB: stopped at 29 % (4096 of 14000 bytes of Db_cutRe.hdr sent), device unplugged" + onDevice()))
      << lineMatching("-> GPS DB.*");
  EXPECT_TRUE(hasLine("-> Voice: Vo_plainRe.hdr not sent, it is not a download file")) << "no device took any of it";
  EXPECT_EQ(lineMatching("-> Font.*"), "") << "an unused slot has no line";
  // The failed slots' bars show it, until Reset.
  const bool failedBars[] = {false, true, true, false};
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(h.panel().progressBar(slot)->IsFailed(), failedBars[slot]) << slot;
  h.saveScreenshot("main_panel_failed_slots");
  ASSERT_EQ(h.boxes.boxes.size(), 1u);
  EXPECT_EQ(h.boxes.boxes[0].text, "No HDR file!");
  // The result line follows the slot's five lines.
  const auto lines = h.statusLines();
  const auto fwLine = std::find(lines.begin(), lines.end(), "-> F/W: 40000 bytes sent" + onDevice());
  ASSERT_NE(fwLine, lines.end());
  EXPECT_EQ(*(fwLine - 5), "-> port: USB");

  h.click(IDC_RESET);
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(h.panel().progressBar(slot)->IsFailed()) << slot;

  const auto transfers = sim.waitForTransfers(2);
  EXPECT_EQ(transfers[0].sha256, sha256Hex(fw.data(), fw.size()));
  expectCleanPrefix(transfers[1], db, 2, 0x100000);
  EXPECT_EQ(transfers[1].end, "unplugged");
}

// A file cut short (less payload than its header says) is refused with a message naming its
// slot, the file and both sizes, and its line says so; the device takes nothing of it.
TEST(PanelCutShort, AFileCutShortIsRefusedWithAMessageAndTheDeviceTakesNothing) {
  for (const CutShortFile& c : kCutShortFiles) {
    SCOPED_TRACE(c.name);
    SimProcess sim;
    PanelHarness h;
    const std::string path = sim.dir() + "/Fw_cut.hdr";
    writeBytes(path, cutShortBytes(c));
    h.files.single.push_back(path);
    h.click(IDC_FW_BROWSE);
    ASSERT_TRUE(h.deviceShown()) << "the poll finds it";
    ASSERT_TRUE(h.download());
    ASSERT_EQ(h.boxes.boxes.size(), 1u);
    EXPECT_EQ(h.boxes.boxes[0].text, "F/W: " + path + " is cut short: " + c.reason + ".\n\nNothing of it was sent.");
    EXPECT_TRUE(hasLineIn(h, std::string("-> F/W: Fw_cut.hdr not sent, it is cut short: ") + c.reason));
    EXPECT_TRUE(h.panel().progressBar(0)->IsFailed());
    EXPECT_TRUE(sim.transfers().empty()) << "the device took some of it";
  }
}

// Closing during a transfer: the operator is asked (No keeps the download going); after Yes, or
// at once on a signal, the slot ends at a chunk boundary, the log and standard error say what
// the device holds, and the panel closes. Later slots are not sent. The operator who closed it
// is shown the slots' ends in a box before it goes; after a signal nobody is asked anything.
TEST(PanelClose, CloseDuringATransferEndsTheSlotCleanlyAndSaysWhatTheDeviceHolds) {
  enum class Close { Box, Signal, SignalWhileAsking };
  const struct {
    const char* name;
    const char* fault;
    Close how;
    const char* ending;
  } cases[] = {{"slow device, close box", "slow 20", Close::Box, " on request"},
               {"stalled device, signal", "stall-after 8212", Close::Signal, ", timed out.*"},
               {"slow device, signal while the box asks", "slow 20", Close::SignalWhileAsking, " on request"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim(withTimeout());
    auto harness = std::make_unique<PanelHarness>();
    PanelHarness& p = *harness;
    const std::string fwPath = sim.dir() + "/Q8_bigRe.hdr";
    const std::string dbPath = sim.dir() + "/Db_laterRe.hdr";
    const Bytes payload = makeDownloadFile(fwPath, 2, 0x40000, 400000, 3);
    makeDownloadFile(dbPath, 2, 0x400000, 4000, 4);
    p.files.single = {fwPath, dbPath};
    p.click(IDC_FW_BROWSE);
    p.click(IDC_DB_BROWSE);
    ASSERT_TRUE(pumpUntil([&] { return p.panel().usbPresent(); }));
    sim.command(c.fault);
    p.click(IDC_DOWNLOAD);
    ASSERT_TRUE(pumpUntil([&] { return p.panel().progressBar(0)->GetPos() >= 2; }, 10000));

    testing::internal::CaptureStderr();
    if (c.how == Close::Signal) {
      p.panel().OnTerminate();
      EXPECT_TRUE(p.boxes.boxes.empty()) << "a signal asks nothing";
    } else if (c.how == Close::SignalWhileAsking) {
      p.boxes.onShow = [&](const RecordedBox&) { p.panel().OnTerminate(); };  // the box is answered No
      p.panel().close();
      EXPECT_EQ(p.boxes.boxes.size(), 1u);
    } else {
      p.boxes.answers = {platform::BoxAnswer::No};
      p.panel().close();
      ASSERT_EQ(p.boxes.boxes.size(), 1u);
      EXPECT_EQ(p.boxes.boxes[0].caption, "Q8-NV (Downloader)");
      EXPECT_EQ(p.boxes.boxes[0].kind, platform::kQuestionBox);
      EXPECT_NE(p.boxes.boxes[0].text.find("a download"), std::string::npos) << p.boxes.boxes[0].text;
      pump(100);
      EXPECT_TRUE(p.panel().isVisible() && p.panel().downloadRunning()) << "No: the download goes on";
      p.boxes.answers = {platform::BoxAnswer::Yes};
      p.panel().close();
    }
    EXPECT_TRUE(pumpUntil([&] { return !p.panel().isVisible(); }, 15000)) << "closes once the slot has ended";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.panel().downloadRunning());

    const std::string result = [&] {
      for (const std::string& line : p.statusLines())
        if (line.rfind("-> F/W: ", 0) == 0) return line;
      return std::string();
    }();
    EXPECT_TRUE(std::regex_match(result, std::regex(R"(-> F/W: stopped at \d+ % \(\d+ of 400000 bytes of Q8_bigRe.hdr sent\))" +
                                                    std::string(c.ending) + R"( \[device [^\]]+\])")))
        << result;
    EXPECT_TRUE(hasLineIn(p, "-> GPS DB: Db_laterRe.hdr not sent"));
    const auto lines = p.statusLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> Closing: stopping a download"), 1);
    EXPECT_NE(err.find(result.substr(3)), std::string::npos) << "standard error keeps it: " << err;
    if (c.how == Close::Box) {
      ASSERT_EQ(p.boxes.boxes.size(), 3u) << "No, Yes, then the summary";
      const RecordedBox& summary = p.boxes.boxes.back();
      EXPECT_EQ(summary.caption, "Q8-NV (Downloader)");
      EXPECT_NE(summary.text.find(result.substr(3)), std::string::npos) << summary.text;
      EXPECT_NE(summary.text.find("GPS DB: Db_laterRe.hdr not sent"), std::string::npos) << summary.text;
    } else {
      EXPECT_EQ(p.boxes.boxes.size(), c.how == Close::Signal ? 0u : 1u) << "no summary box after a signal";
    }

    sim.resume();
    sim.command("slow 0");
    harness.reset();
    const auto transfers = sim.waitForTransfers(1);
    pump(300);
    ASSERT_EQ(sim.transfers().size(), 1u) << "GPS DB was not sent";
    const SimTransfer& t = transfers.back();
    EXPECT_EQ(t.end, "closed");
    EXPECT_GT(t.payloadLength, 0u);
    EXPECT_LT(t.payloadLength, payload.size());
    expectCleanPrefix(sim, t, payload, 2, 0x40000);
    EXPECT_NE(result.find("(" + std::to_string(t.payloadLength) + " of"), std::string::npos)
        << "the line names what the device holds: " << t.payloadLength;
  }
}

// The download ends while the close question is open; Yes then ends the panel's run for good
// (the close that follows the question runs inside the panel's own close event).
TEST(PanelClose, YesAfterTheDownloadEndedMeanwhileEndsThePanel) {
  SimProcess sim(withTimeout());
  PanelHarness p;
  const std::string fwPath = sim.dir() + "/Q8_smallRe.hdr";
  makeDownloadFile(fwPath, 2, 0x40000, 40000, 5);
  p.files.single = {fwPath};
  p.click(IDC_FW_BROWSE);
  ASSERT_TRUE(pumpUntil([&] { return p.panel().usbPresent(); }));
  sim.command("slow 20");
  bool finished = false;
  QObject::connect(&p.panel(), &QDialog::finished, [&finished] { finished = true; });
  p.click(IDC_DOWNLOAD);
  p.boxes.onShow = [&](const RecordedBox&) {
    sim.command("slow 0");
    EXPECT_TRUE(pumpUntil([&] { return !p.panel().downloadRunning(); }, 15000)) << "the download ends meanwhile";
  };
  p.boxes.answers = {platform::BoxAnswer::Yes};
  p.panel().close();
  ASSERT_EQ(p.boxes.boxes.size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return finished; }, 5000)) << "the panel's run has ended";
  EXPECT_FALSE(p.panel().isVisible());
}

}  // namespace
}  // namespace vantor::test
