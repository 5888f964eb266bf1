// The production station panel against simulated devices: devices plugged in at the start and
// late, one unplugged and one stalled in the middle of a download; closing the panel while
// devices download; the panel driven from the keyboard alone. Every tile, counter and log line
// is checked against what each simulator's journal and flash hold.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/resource_ids.h"
#include "app/rs232_test_dlg.h"
#include "app/station_dlg.h"
#include "app/station_tile.h"
#include "panel_fixture.h"
#include "release/station_command_line.h"
#include "tests/install/run_program.h"
#include "tests/support/child_process.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/ui_doubles.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using app::CStationDlg;
using app::StationTile;

constexpr std::size_t kChunk = 2048;

// Simulated devices on the sim road, in this process's environment: the station looks at the
// bus here, and the downloads it starts inherit it. Device i is "sim-<i+1>", serial Q8SN<i+1>.
class Devices {
 public:
  explicit Devices(int count, int rate = 0) {
    std::string folders;
    for (int i = 0; i < count; ++i) {
      SimProcess::Options options;
      options.serial = serial(i);
      options.consoleIntervalMs = 0;
      options.sendTimeoutMs = 500;  // a stalled device fails its download within seconds
      sims.push_back(std::make_unique<SimProcess>(options));
      if (rate > 0) sims.back()->command("rate " + std::to_string(rate));
      folders += (folders.empty() ? "" : ":") + sims.back()->dir();
    }
    // Each simulator pointed the environment at itself; the bus holds them all. The first one
    // puts the environment back as it was when they go.
    ::setenv("Q8NV_SIM_DIR", folders.c_str(), 1);
  }
  static std::string path(int i) { return "sim-" + std::to_string(i + 1); }
  static std::string serial(int i) { return "Q8SN" + std::to_string(i + 1); }
  SimProcess& operator[](int i) { return *sims[static_cast<std::size_t>(i)]; }

  // The transfers of device i once it has ended all its connections.
  std::vector<SimTransfer> settled(int i) {
    SimProcess& sim = (*this)[i];
    pollUntil([&] { return sim.status()["connections"] == "0"; }, std::chrono::seconds(10));
    return sim.transfers();
  }

  std::vector<std::unique_ptr<SimProcess>> sims;
};

// A release of download files for serial flash, each slot at an address of its own.
struct Slot {
  std::string label;
  std::string path;
  std::uint32_t address;
  std::vector<std::uint8_t> payload;
};

std::vector<Slot> release(const TempDir& dir, int slots, std::size_t payload) {
  const char* const labels[] = {"F/W", "GPS DB", "Voice", "Font"};
  const char* const names[] = {"Q8fwRe.hdr", "DbRe.hdr", "VoRe.hdr", "FontRe.hdr"};
  std::vector<Slot> out;
  for (int s = 0; s < slots; ++s) {
    Slot slot{labels[s], dir.file(names[s]), 0x1000u + 0x100000u * static_cast<std::uint32_t>(s), {}};
    slot.payload = makeDownloadFile(slot.path, 2, slot.address, payload, s + 3);
    out.push_back(std::move(slot));
  }
  return out;
}

download::station::StationSettings settingsFor(const std::vector<Slot>& slots, const std::string& log) {
  download::station::StationSettings settings;
  settings.program = std::string(VANTOR_BIN_DIR) + "/vantor";
  for (std::size_t s = 0; s < slots.size(); ++s) settings.files[s] = slots[s].path;
  settings.arguments = download::slotArguments(settings.files);
  settings.logPath = log;
  settings.pollMs = 100;
  return settings;
}

class StationHarness {
 public:
  explicit StationHarness(download::station::StationSettings settings) {
    app::StationPanelOptions options;
    options.ui = platform::UiServices{&boxes, &files};
    options.settings = std::move(settings);
    panel = std::make_unique<CStationDlg>(std::move(options));
    panel->Create();
  }

  StationTile* tile(const std::string& path) const {
    for (StationTile* t : panel->tiles()) {
      if (t->path() == path) return t;
    }
    return nullptr;
  }
  // The state word of a device's tile ("" while it has none).
  std::string state(const std::string& path) const {
    const StationTile* t = tile(path);
    if (t == nullptr) return "";
    const std::string text = t->stateText().toStdString();
    return text.substr(text.rfind(": ") + 2);
  }
  std::string label(int id) const { return panel->item<QLabel>(id)->text().toStdString(); }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (int i = 0; i < panel->messages()->count(); ++i) out.push_back(panel->messages()->item(i)->text().toStdString());
    return out;
  }

  RecordingBoxes boxes;
  ScriptedFiles files;
  std::unique_ptr<CStationDlg> panel;
};

// The download transfer that went to a slot's address.
std::optional<SimTransfer> transferOf(const std::vector<SimTransfer>& transfers, const Slot& slot) {
  for (const SimTransfer& t : transfers) {
    if (t.kind == "download" && t.store == "serial.bin@" + std::to_string(slot.address)) return t;
  }
  return std::nullopt;
}

std::string logLineOf(const std::string& log, const std::string& path) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"device\":\"" + path + "\"") != std::string::npos) return line;
  }
  return "";
}

// What a device holds of each slot, as its journal and flash say, agrees with its tile and its
// log line: a slot taken whole is shown and logged as sent with that SHA-256; a slot cut short
// as failed with the bytes the device took; a slot whose transfer never began as not sent.
void expectDeviceAgrees(Devices& devices, int i, const std::vector<Slot>& slots, std::size_t wholeSlots,
                        const StationHarness& h, const std::string& log) {
  SCOPED_TRACE(Devices::path(i));
  const auto transfers = devices.settled(i);
  const StationTile* tile = h.tile(Devices::path(i));
  ASSERT_NE(tile, nullptr);
  const std::string shown = tile->detailText().toStdString();
  const std::string line = logLineOf(log, Devices::path(i));
  EXPECT_THAT(line, HasSubstr("\"serial\":\"" + Devices::serial(i) + "\",\"ok\":" +
                              (wholeSlots == slots.size() ? "true" : "false")));
  EXPECT_EQ(h.state(Devices::path(i)), wholeSlots == slots.size() ? "Done" : "Failed");
  for (std::size_t s = 0; s < slots.size(); ++s) {
    SCOPED_TRACE(slots[s].label);
    const auto held = transferOf(transfers, slots[s]);
    if (!held || held->payloadLength == 0) {
      EXPECT_GE(s, wholeSlots) << "the device holds nothing of a slot it should hold whole";
      EXPECT_THAT(line, HasSubstr("{\"slot\":\"" + slots[s].label + "\",\"file\":\"" + slots[s].path +
                                  "\",\"outcome\":\"failed\""));
      continue;
    }
    const std::size_t bytes = held->payloadLength;
    EXPECT_EQ(bytes == slots[s].payload.size(), s < wholeSlots) << bytes;
    // The flash holds exactly that prefix of the file's payload, and the journal's digest is its.
    EXPECT_EQ(devices[i].readFlash(2, slots[s].address, bytes),
              std::vector<std::uint8_t>(slots[s].payload.begin(), slots[s].payload.begin() + static_cast<long>(bytes)));
    EXPECT_EQ(held->sha256, sha256Hex(slots[s].payload.data(), bytes));
    const bool sent = s < wholeSlots;
    EXPECT_THAT(line, HasSubstr("{\"slot\":\"" + slots[s].label + "\",\"file\":\"" + slots[s].path + "\",\"outcome\":\"" +
                                (sent ? "sent" : "failed") + "\",\"bytes\":" + std::to_string(bytes) + ",\"sha256\":\"" +
                                held->sha256 + "\""));
    if (sent) {
      EXPECT_THAT(shown, HasSubstr(slots[s].label + ": " + std::to_string(bytes) + " bytes sent, sha256 " + held->sha256));
    } else {
      EXPECT_THAT(shown, HasSubstr(slots[s].label + ": stopped at "));
      EXPECT_THAT(shown, HasSubstr("(" + std::to_string(bytes) + " of " + std::to_string(slots[s].payload.size()) + " bytes"));
    }
  }
}

// Standard error of this process, kept in a file while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    return readText(path_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST(StationPanel, TilesCountersAndLogAgreeWithWhatEachDeviceHolds) {
  Devices devices(4);
  TempDir dir;
  const std::size_t payload = 60 * kChunk;
  const std::vector<Slot> slots = release(dir, 2, payload);
  const std::string log = dir.file("station.jsonl");
  // sim-2 is unplugged in the middle of its F/W, sim-3 stalls in the middle of its GPS DB, and
  // sim-4 is plugged in only once the others have ended.
  devices[1].unplugAfter(20 + 30 * kChunk);
  devices[2].command("stall-after " + std::to_string(20 + payload + 20 + 10 * kChunk));
  devices[3].absent();

  StationHarness h(settingsFor(slots, log));
  EXPECT_EQ(h.label(app::IDC_ST_RELEASE), "F/W: Q8fwRe.hdr    GPS DB: DbRe.hdr");
  EXPECT_EQ(h.label(app::IDC_ST_LOG_PATH), log);
  EXPECT_TRUE(h.panel->tiles().empty());
  EXPECT_EQ(layoutFaults(*h.panel->GetDlgItem(app::IDC_ST_START)->parentWidget()), std::vector<std::string>{});
  saveScreenshot(*h.panel, "station_panel_idle");
  h.panel->OnStart();
  ASSERT_TRUE(pumpUntil([&] { return h.panel->tiles().size() == 3; }, 20000)) << "a tile per attached device";
  ASSERT_TRUE(pumpUntil(
      [&] {
        return h.state("sim-1") == "Done" && h.state("sim-2") == "Failed" && h.state("sim-3") == "Failed";
      },
      60000))
      << h.state("sim-1") << " " << h.state("sim-2") << " " << h.state("sim-3");
  saveScreenshot(*h.panel, "station_panel_failures");
  EXPECT_THAT(h.tile("sim-2")->stateText().toStdString(), HasSubstr("(unplugged)"));
  EXPECT_THAT(h.tile("sim-3")->stateText().toStdString(), Not(HasSubstr("(unplugged)")));
  EXPECT_EQ(h.label(app::IDC_ST_DONE), "Done: 1");
  EXPECT_EQ(h.label(app::IDC_ST_FAILED), "Failed: 2");

  devices[3].present();
  ASSERT_TRUE(pumpUntil([&] { return h.state("sim-4") == "Done"; }, 60000)) << h.state("sim-4");
  EXPECT_EQ(h.label(app::IDC_ST_DONE), "Done: 2");
  EXPECT_EQ(h.label(app::IDC_ST_FAILED), "Failed: 2");
  EXPECT_THAT(h.label(app::IDC_ST_RATE), ::testing::MatchesRegex("Per hour: [1-9][0-9]*"));
  std::vector<std::string> order;
  for (StationTile* t : h.panel->tiles()) order.push_back(t->path());
  EXPECT_EQ(order, (std::vector<std::string>{"sim-1", "sim-2", "sim-3", "sim-4"}));

  h.panel->OnStop();
  ASSERT_TRUE(pumpUntil([&] { return !h.panel->running(); }, 30000));
  EXPECT_EQ(h.panel->statusText(), "Stopped: 4 device(s), 2 done, 2 failed.");
  EXPECT_TRUE(h.boxes.boxes.empty()) << h.boxes.boxes.front().text;

  const std::string lines = readText(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;
  expectDeviceAgrees(devices, 0, slots, 2, h, lines);
  expectDeviceAgrees(devices, 1, slots, 0, h, lines);
  expectDeviceAgrees(devices, 2, slots, 1, h, lines);
  expectDeviceAgrees(devices, 3, slots, 2, h, lines);
  EXPECT_EQ(devices.settled(0).size(), 2u) << "a device still plugged in is served once";
  EXPECT_TRUE(processesMentioning(dir.path().string()).empty()) << "a download outlived the station";
}

// Closed by the operator (asked first, No by default) or by a signal (not asked): the panel
// stays until every download has ended at a chunk boundary, then closes, having said in the
// panel and on standard error what each device holds.
TEST(StationPanel, ClosingDuringDownloadsAsksThenStopsEachAtAChunkBoundaryAndSaysWhatEachHolds) {
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "SIGTERM" : "closed by the operator");
    Devices devices(2, 100000);  // about four seconds for each device's payload
    TempDir dir;
    const std::size_t payload = 200 * kChunk;
    const std::vector<Slot> slots = release(dir, 2, payload);
    const std::string log = dir.file("station.jsonl");
    StationHarness h(settingsFor(slots, log));
    h.panel->OnStart();
    ASSERT_TRUE(pumpUntil(
        [&] {
          const auto& tiles = h.panel->board().tiles();
          return tiles.size() == 2 && std::all_of(tiles.begin(), tiles.end(), [](const app::DeviceTile& t) {
                   return t.state == app::TileState::Downloading && t.percent >= 5;
                 });
        },
        30000));
    if (!signalled) {
      saveScreenshot(*h.panel, "station_panel_downloading");
      // No: nothing changes. The question names the devices, and No is its default.
      h.boxes.answers = {platform::BoxAnswer::No, platform::BoxAnswer::Yes};
      h.panel->close();
      ASSERT_EQ(h.boxes.boxes.size(), 1u);
      EXPECT_EQ(h.boxes.boxes[0].kind, platform::kQuestionBox);
      EXPECT_THAT(h.boxes.boxes[0].text, HasSubstr("Downloads are running on 2 device(s): sim-1 and sim-2."));
      EXPECT_TRUE(h.panel->isVisible());
      EXPECT_TRUE(h.panel->running());
    }

    StderrCapture err(dir.file("stderr.txt"));
    if (signalled) h.panel->OnTerminate();
    else h.panel->close();  // Yes
    EXPECT_TRUE(h.panel->isVisible()) << "the panel never waits for a device: it closes once they have ended";
    ASSERT_TRUE(pumpUntil([&] { return !h.panel->isVisible(); }, 60000));
    const std::string said = err.text();
    EXPECT_FALSE(h.panel->running());
    EXPECT_EQ(h.boxes.boxes.size(), signalled ? 0u : 2u);
    EXPECT_THAT(said, HasSubstr("vantor: the station was closed during downloads; the devices hold:\n"));
    const std::vector<std::string> messages = h.messages();
    const std::string lines = readText(log);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(Devices::path(i));
      const auto transfers = devices.settled(i);
      ASSERT_EQ(transfers.size(), 1u) << "the GPS DB slot is not begun once stopped";
      const SimTransfer& t = transfers[0];
      EXPECT_EQ(t.end, "closed") << "the download ended its transfer itself";
      EXPECT_LT(t.payloadLength, payload);
      EXPECT_EQ(t.payloadLength % kChunk, 0u) << "whole chunks";
      EXPECT_EQ(devices[i].readFlash(2, slots[0].address, t.payloadLength),
                std::vector<std::uint8_t>(slots[0].payload.begin(), slots[0].payload.begin() + static_cast<long>(t.payloadLength)));
      const std::string holds = Devices::path(i) + " (serial " + Devices::serial(i) + ") holds F/W: stopped at ";
      const std::string bytes = "(" + std::to_string(t.payloadLength) + " of " + std::to_string(payload) + " bytes of " +
                                slots[0].path + " sent) on request";
      EXPECT_THAT(said, HasSubstr("vantor:   " + holds));
      EXPECT_THAT(said, HasSubstr(bytes));
      EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
        return m.rfind(holds, 0) == 0 && m.find(bytes) != std::string::npos;
      })) << "the panel says it too";
      EXPECT_THAT(logLineOf(lines, Devices::path(i)),
                  HasSubstr("\"outcome\":\"failed\",\"bytes\":" + std::to_string(t.payloadLength) + ",\"sha256\":\"" +
                            t.sha256 + "\""));
    }
    EXPECT_TRUE(processesMentioning(dir.path().string()).empty()) << "a download outlived the panel";
  }
}

// Everything from the keyboard: the log file, Start, every tile in the tab order with its state
// readable, Stop, and Esc to close once the station has stopped; Enter closes nothing. Each
// button says what it does, and the log's dialog opens where the last log was chosen.
TEST(StationPanel, TheKeyboardAloneRunsTheStation) {
  Devices devices(2);
  TempDir dir;
  const std::vector<Slot> slots = release(dir, 1, 20 * kChunk);
  StationHarness h(settingsFor(slots, ""));
  h.panel->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.panel.get()));
  EXPECT_EQ(QApplication::focusWidget(), h.panel->GetDlgItem(app::IDC_ST_START));
  EXPECT_EQ(h.label(app::IDC_ST_LOG_PATH), "none");
  EXPECT_EQ(buttonsWithoutTips(*h.panel), std::vector<std::string>{});
  const std::string log = dir.file("chosen.jsonl");
  h.files.saved.push_back(log);
  // A mnemonic clicks its button as a click with the mouse shows, a moment later.
  QTest::keyClick(h.panel.get(), Qt::Key_L, Qt::AltModifier);
  EXPECT_TRUE(pumpUntil([&] { return h.label(app::IDC_ST_LOG_PATH) == log; }, 2000)) << h.label(app::IDC_ST_LOG_PATH);

  QTest::keyClick(h.panel.get(), Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(pumpUntil([&] { return h.panel->running(); }, 2000));
  ASSERT_TRUE(pumpUntil([&] { return h.state("sim-1") == "Done" && h.state("sim-2") == "Done"; }, 30000));

  // Tab goes from Stop through each tile, whose accessible name carries its state word.
  EXPECT_EQ(QApplication::focusWidget(), h.panel->GetDlgItem(app::IDC_ST_STOP));
  std::vector<std::string> reached;
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (auto* tile = dynamic_cast<StationTile*>(QApplication::focusWidget())) {
      reached.push_back(tile->accessibleName().toStdString());
      QTest::keyClick(tile, Qt::Key_Return);
      EXPECT_TRUE(h.panel->isVisible()) << "Enter closes nothing";
    }
  }
  EXPECT_THAT(reached, ::testing::IsSupersetOf({"sim-1   serial Q8SN1: Done", "sim-2   serial Q8SN2: Done"}));
  EXPECT_TRUE(h.panel->running());

  QTest::keyClick(h.panel.get(), Qt::Key_T, Qt::AltModifier);
  ASSERT_TRUE(pumpUntil([&] { return !h.panel->running(); }, 30000));
  EXPECT_EQ(QApplication::focusWidget(), h.panel->GetDlgItem(app::IDC_ST_START)) << "ready to start again";
  QTest::keyClick(h.panel.get(), Qt::Key_L, Qt::AltModifier);  // cancelled: the log stays
  ASSERT_TRUE(pumpUntil([&] { return h.files.folders.size() == 2; }, 2000));
  EXPECT_EQ(std::filesystem::path(h.files.folders.back()), std::filesystem::path(log).parent_path());
  EXPECT_EQ(h.label(app::IDC_ST_LOG_PATH), log);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(h.panel->isVisible());
  EXPECT_TRUE(h.boxes.boxes.empty()) << "nothing ran: no question";
  const std::string lines = readText(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

// A release bundle, made by `vantor bundle create`; its path.
std::string makeBundle(const TempDir& dir, const std::vector<Slot>& slots, const std::string& label) {
  const char* const options[] = {"--fw", "--db", "--voice", "--font"};
  std::string command = std::string(VANTOR_BIN_DIR) + "/vantor bundle create --label '" + label + "' -o " + dir.file("release.zip");
  for (std::size_t s = 0; s < slots.size(); ++s) command += std::string(" ") + options[s] + " " + slots[s].path;
  const ProgramRun made = runProgram(command, dir.path().string());
  EXPECT_EQ(made.status, 0) << made.err;
  return dir.file("release.zip");
}

// The station's settings as `vantor station ARGUMENTS` makes them (the bundle checked).
download::station::StationSettings settingsOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "station");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  release::StationCommandLine line = release::parseStationCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.error, "");
  std::string refusal;
  EXPECT_TRUE(!line.slots.fromBundle() || release::openReleaseBundle(line.slots, {}, refusal)) << refusal;
  auto settings = release::stationSettings(line, std::string(VANTOR_BIN_DIR) + "/vantor");
  settings.pollMs = 100;
  return settings;
}

// With a bundle, the panel shows the release's label and downloads the bundle's members: each
// device's flash holds exactly their payloads, and the log names the release.
TEST(StationPanel, ABundlesMembersGoToEachDeviceAndTheLogNamesTheRelease) {
  Devices devices(2);
  TempDir dir;
  const std::size_t payload = 30 * kChunk;
  const std::vector<Slot> slots = release(dir, 2, payload);
  const std::string bundle = makeBundle(dir, slots, "Q8 release 7");
  const std::string log = dir.file("station.jsonl");
  StationHarness h(settingsOf({"--bundle", bundle, "--log", log}));
  EXPECT_EQ(h.label(app::IDC_ST_RELEASE), "Bundle \"Q8 release 7\" (release.zip)\nF/W: Q8fwRe.hdr    GPS DB: DbRe.hdr");
  EXPECT_THAT(h.messages(), ::testing::Contains("Release unsigned"));
  h.panel->OnStart();
  ASSERT_TRUE(pumpUntil([&] { return h.state("sim-1") == "Done" && h.state("sim-2") == "Done"; }, 60000))
      << h.state("sim-1") << " " << h.state("sim-2");
  h.panel->OnStop();
  ASSERT_TRUE(pumpUntil([&] { return !h.panel->running(); }, 30000));

  const Bytes archive = readBytes(bundle);
  const std::string lines = readText(log);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(Devices::path(i));
    const auto transfers = devices.settled(i);
    ASSERT_EQ(transfers.size(), 2u);
    for (std::size_t s = 0; s < slots.size(); ++s) {
      EXPECT_EQ(devices[i].readFlash(2, slots[s].address, payload), slots[s].payload) << slots[s].label;
      const std::string shown = h.tile(Devices::path(i))->detailText().toStdString();
      EXPECT_THAT(shown, HasSubstr(slots[s].label + ": " + std::to_string(payload) + " bytes sent, sha256 " +
                                   sha256Hex(slots[s].payload.data(), payload)));
    }
    EXPECT_THAT(logLineOf(lines, Devices::path(i)),
                HasSubstr("\"ok\":true,\"bundle\":\"" + bundle + "\",\"label\":\"Q8 release 7\",\"bundleSha256\":\"" +
                          sha256Hex(archive.data(), archive.size()) + "\""));
  }
}

// The main panel's Tools menu opens the station with the files, or the bundle, chosen there.
TEST(StationPanel, TheMainPanelsToolsMenuOpensItWithTheChosenRelease) {
  TempDir dir;
  const std::vector<Slot> slots = release(dir, 1, kChunk);
  const std::string bundle = makeBundle(dir, slots, "Q8 release 8");
  for (const bool fromBundle : {false, true}) {
    SCOPED_TRACE(fromBundle ? "bundle" : "files");
    PanelHarness main;
    main.files.single.push_back(fromBundle ? bundle : slots[0].path);
    if (fromBundle) {
      main.panel().WindowProc(platform::WM_COMMAND, app::ID_OPEN_BUNDLE, 0);
      ASSERT_TRUE(pumpUntil([&] { return !main.panel().bundleChecking(); }));
    } else {
      main.click(app::IDC_FW_BROWSE);
    }
    std::string title, shown;
    std::vector<std::string> arguments;
    QTimer::singleShot(0, [&] {
      pumpUntil([] { return QApplication::activeModalWidget() != nullptr; });
      if (auto* station = dynamic_cast<CStationDlg*>(QApplication::activeModalWidget())) {
        title = station->windowTitle().toStdString();
        shown = station->item<QLabel>(app::IDC_ST_RELEASE)->text().toStdString();
        arguments = station->settings().arguments;
        EXPECT_EQ(main.panel().stationPanel(), station);
        station->close();
      }
    });
    main.panel().WindowProc(platform::WM_COMMAND, app::ID_STATION_PANEL, 0);
    EXPECT_EQ(title, "Production Station");
    EXPECT_EQ(main.panel().stationPanel(), nullptr);
    if (fromBundle) {
      EXPECT_EQ(shown, "Bundle \"Q8 release 8\" (release.zip)\nF/W: Q8fwRe.hdr");
      // Each device's download takes the bundle as the main panel checked it.
      ASSERT_EQ(arguments.size(), 4u);
      EXPECT_EQ(arguments[0], "--bundle");
      EXPECT_EQ(arguments[1], bundle);
      EXPECT_EQ(arguments[2], "--bundle-verified");
    } else {
      EXPECT_EQ(shown, "F/W: Q8fwRe.hdr");
      EXPECT_EQ(arguments, (std::vector<std::string>{"--fw", slots[0].path}));
    }
  }
}

}  // namespace
}  // namespace vantor::test
