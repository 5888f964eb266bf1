// The station against stand-ins for a device's `vantor download` (small shell programs) and a
// bus it is handed: what counts as done, a download that will not end, a bus that lists a device
// twice. Each test looks at the reports the station makes and at what it logs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "download/station/station.h"
#include "tests/support/temp_dir.h"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;
using download::station::StationReport;
namespace report = download::station::report;

// A device download stand-in written to `dir`; its body runs in sh.
std::string fakeDownload(const TempDir& dir, const std::string& body) {
  const std::string program = dir.file("fake-vantor");
  std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
  ::chmod(program.c_str(), 0755);
  return program;
}

download::station::StationSettings settingsFor(const std::string& program) {
  download::station::StationSettings settings;
  settings.program = program;
  settings.files = {"fw.hdr", "db.hdr", "", ""};
  settings.arguments = download::slotArguments(settings.files);
  settings.pollMs = 20;
  return settings;
}

download::station::DeviceBus busOf(std::vector<download::station::StationDevice> devices) {
  return [devices] {
    download::station::BusView view;
    view.devices = devices;
    return view;
  };
}

template <typename Report>
std::vector<Report> reportsOf(const std::vector<StationReport>& reports) {
  std::vector<Report> out;
  for (const auto& r : reports) {
    if (const auto* found = std::get_if<Report>(&r)) out.push_back(*found);
  }
  return out;
}

const char* const kBothSlotsSent =
    R"(echo '{"command":"download","event":"result","slot":"F/W","file":"fw.hdr","ok":true,"bytes":4,"sha256":"aa"}' >&2
echo '{"command":"download","event":"result","slot":"GPS DB","file":"db.hdr","ok":true,"bytes":4,"sha256":"bb"}' >&2
)";

// Every slot said it was sent; the device is done only when its download also ended well.
TEST(StationEngine, ADeviceIsDoneOnlyWhenItsDownloadEndsWell) {
  const struct {
    const char* name;
    std::string end;
    bool done;
  } cases[] = {
      {"exit 0", "exit 0", true},
      {"exit 3", "exit 3", false},
      {"killed by a signal", "kill -KILL $$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto settings = settingsFor(fakeDownload(dir, kBothSlotsSent + c.end));
    settings.logPath = dir.file("line.jsonl");
    std::vector<StationReport> reports;
    download::station::Station station(settings, [&](const StationReport& r) { reports.push_back(r); },
                                       busOf({{"sim-1", "Q8A"}}));
    EXPECT_EQ(station.run(), c.done);
    const auto ended = reportsOf<report::Ended>(reports);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].record.ok, c.done);
    const auto finished = reportsOf<report::Finished>(reports);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].tally.done, c.done ? 1 : 0);
    EXPECT_EQ(finished[0].tally.failed, c.done ? 0 : 1);
    std::ifstream log(settings.logPath);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_THAT(line, ::testing::HasSubstr(c.done ? R"("ok":true)" : R"("ok":false)"));
  }
}

// A download that closes its output and then sleeps on: the station ends it after its bound,
// says so, counts the device failed, and leaves no process behind.
TEST(StationEngine, ADownloadThatClosesItsOutputAndLingersIsEndedAndReported) {
  TempDir dir;
  const std::string pidFile = dir.file("pid");
  auto settings = settingsFor(fakeDownload(dir, kBothSlotsSent + std::string("echo $$ > ") + pidFile +
                                                    "\nexec >&- 2>&-\nexec sleep 60"));
  settings.lingerMs = 500;
  std::vector<StationReport> reports;
  download::station::Station station(settings, [&](const StationReport& r) { reports.push_back(r); },
                                     busOf({{"sim-1", "Q8A"}}));
  const auto began = std::chrono::steady_clock::now();
  auto run = std::async(std::launch::async, [&] { return station.run(); });
  const bool ended = run.wait_for(20s) == std::future_status::ready;
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  if (!ended && pid > 0) ::kill(pid, SIGKILL);  // frees a station stuck on it, to fail rather than hang
  ASSERT_TRUE(ended) << "the station waited on a download that closed its output";
  EXPECT_FALSE(run.get());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);

  const auto lingered = reportsOf<report::Lingered>(reports);
  ASSERT_EQ(lingered.size(), 1u);
  EXPECT_EQ(lingered[0].device.path, "sim-1");
  const auto endedReports = reportsOf<report::Ended>(reports);
  ASSERT_EQ(endedReports.size(), 1u);
  EXPECT_FALSE(endedReports[0].record.ok) << "every slot was sent, but its download had to be ended";
  ASSERT_GT(pid, 0);
  EXPECT_NE(::kill(pid, 0), 0) << "the lingering download is still there";
}

// A bus that lists one device twice: one download goes to it, and every report and the log name
// that device (none is made up for a line of a download that is not the station's).
TEST(StationEngine, ADeviceListedTwiceGetsOneDownloadAndOneRecord) {
  TempDir dir;
  const std::string runs = dir.file("runs");
  // The first download ends at once; any other writes an event after it has ended.
  auto settings = settingsFor(fakeDownload(
      dir, "if mkdir " + runs + " 2>/dev/null; then exit 0; fi\nmkdir " + runs + "/$$\nsleep 0.3\n" + kBothSlotsSent));
  settings.logPath = dir.file("line.jsonl");
  std::vector<StationReport> reports;
  download::station::Station station(settings, [&](const StationReport& r) { reports.push_back(r); },
                                     busOf({{"sim-1", "Q8A"}, {"sim-1", "Q8A"}}));
  station.run();
  EXPECT_TRUE(entriesOf(runs).empty()) << "a second download went to the same device";
  for (const auto& r : reports) {
    std::visit(
        [](const auto& x) {
          if constexpr (requires { x.device; }) {
            EXPECT_EQ(x.device.path, "sim-1");
          }
        },
        r);
  }
  EXPECT_EQ(reportsOf<report::Ended>(reports).size(), 1u);
  std::ifstream log(settings.logPath);
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) {
    ++lines;
    EXPECT_THAT(line, ::testing::HasSubstr(R"("device":"sim-1")"));
  }
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace vantor::test
