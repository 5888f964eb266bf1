// The lines the production line's scripts read, byte for byte: the log's record of a device, the
// JSON events of `vantor download --progress=json`, and those events as the station passes them
// on with the device that sent them. Field names, their order, numbers and the escaping of texts
// (valid UTF-8 as it is, any other byte and every control character as \u00XX) must not move.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "cli/download_station.h"
#include "cli/progress_json.h"
#include "common/stop_signals.h"
#include "download/station/device_record.h"
#include "download/station/station.h"
#include "tests/support/temp_dir.h"

namespace vantor::test {
namespace {

using download::station::DeviceRecord;
using download::station::ReleaseBundle;
using download::station::SlotRecord;

// What a JsonProgress writes, read back once it is done.
class CapturedJson {
 public:
  // open_memstream points buffer_ and size_ at a growing buffer that it updates on each flush and
  // at close; buffer_ and size_ are declared before file_, so their initializers run first and do
  // not overwrite what open_memstream stores.
  CapturedJson() : file_(open_memstream(&buffer_, &size_)) {}
  // Closing the stream comes first because it settles buffer_ for the last time; the buffer then
  // belongs to this object and is freed with free.
  ~CapturedJson() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buffer_);
  }
  std::FILE* file() { return file_; }
  // Flushing first makes buffer_ and size_ cover everything written so far; buffer_ may move on a
  // flush, so it is read only after.
  std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

const ReleaseBundle kRelease{"rel \xc3\xbc.zip", "Q8-NV 4.2 \xfe", "cd34"};

// The three slots cover a sent slot, a failed one with bytes, and a failed one with bytes of -1
// and no hash; that last one writes neither bytes nor sha256, and the empty reason of a sent slot
// is left out.
TEST(StationLines, ALogRecordKeepsItsFieldsOrderAndEscapes) {
  DeviceRecord record;
  record.time = "2026-12-17T06:40:01Z";
  record.path = "1-4.2";
  record.serial = "Q8A";
  record.slots = {
      {"F/W", "fw.hdr", true, 40000, "ab12", ""},
      {"GPS DB", "db \xc3\xbc.hdr", false, 0, "e3b0", "GPS DB: stopped at 0 %, \"timed out\"\t\x01\x7f"},
      {"Voice", "voice\xff.vd", false, -1, "", "Voice: voice\xff.vd not sent\b\f\\"},
  };
  const std::string slots =
      R"("slots":[{"slot":"F/W","file":"fw.hdr","outcome":"sent","bytes":40000,"sha256":"ab12"},)"
      R"({"slot":"GPS DB","file":"db )" "\xc3\xbc" R"(.hdr","outcome":"failed","bytes":0,"sha256":"e3b0",)"
      R"("reason":"GPS DB: stopped at 0 %, \"timed out\"\t\u0001)" "\x7f" R"("},)"
      R"({"slot":"Voice","file":"voice\u00ff.vd","outcome":"failed","reason":"Voice: voice\u00ff.vd not sent\u0008\u000c\\"}]})";
  // Left unset, ok is written as false, and with no release there are no bundle fields between ok
  // and slots.
  EXPECT_EQ(download::station::recordLine(record),
            R"({"time":"2026-12-17T06:40:01Z","device":"1-4.2","serial":"Q8A","ok":false,)" + slots);

  // An empty serial is still written, as "serial":"", and the release adds bundle, label,
  // bundleSha256 and a null signingKey right after ok.
  record.ok = true;
  record.serial.clear();
  record.release = kRelease;
  EXPECT_EQ(download::station::recordLine(record),
            R"({"time":"2026-12-17T06:40:01Z","device":"1-4.2","serial":"","ok":true,)"
            R"("bundle":"rel )" "\xc3\xbc" R"(.zip","label":"Q8-NV 4.2 \u00fe","bundleSha256":"cd34","signingKey":null,)" + slots);

  // A default release writes no bundle fields, and no slots writes an empty array.
  record.slots.clear();
  record.release = {};
  EXPECT_EQ(download::station::recordLine(record),
            R"({"time":"2026-12-17T06:40:01Z","device":"1-4.2","serial":"","ok":true,"slots":[]})");
}

// Each call is checked against exactly one line, or none: a progress with no slot leaves out slot,
// and the bool of message picks level error or info.
TEST(StationLines, ProgressEventsKeepTheirFieldsOrderAndEscapes) {
  CapturedJson out;
  cli::JsonProgress json(out.file(), "download");
  json.progress(51, "F/W");
  json.progress(51, "F/W");  // unchanged: not written again
  json.progress(7);
  json.message("No HDR file!\n\xff", true, "GPS DB");
  json.message("caf\xc3\xa9", false);
  cli::JsonResult sent;
  sent.slot = "F/W";
  sent.file = "fw \xc3\xbc.hdr";
  sent.ok = true;
  sent.bytes = 40000;
  sent.sha256 = "ab12";
  sent.reason = "ignored when ok";
  // Reason is dropped because ok is true.
  json.result(sent);
  // With no slot set, the failed result leaves out slot, bytes and sha256, and its extra fields
  // are appended after reason.
  cli::JsonResult failed;
  failed.file = "out\xfe.wav";
  failed.reason = "out\xfe.wav: No such file or directory";
  failed.extra = download::station::releaseJson(kRelease);
  json.result(failed);
  json.text("\x1b[0m console");
  json.event("bundle", download::station::releaseJson(kRelease));
  // An event with no fields writes only command and event.
  json.event("summary");
  EXPECT_EQ(out.text(),
            R"({"command":"download","event":"progress","slot":"F/W","position":51})" "\n"
            R"({"command":"download","event":"progress","position":7})" "\n"
            R"({"command":"download","event":"message","level":"error","slot":"GPS DB","text":"No HDR file!\n\u00ff"})" "\n"
            R"({"command":"download","event":"message","level":"info","text":"caf)" "\xc3\xa9" R"("})" "\n"
            R"({"command":"download","event":"result","slot":"F/W","file":"fw )" "\xc3\xbc" R"(.hdr","ok":true,"bytes":40000,"sha256":"ab12"})" "\n"
            R"({"command":"download","event":"result","file":"out\u00fe.wav","ok":false,"reason":"out\u00fe.wav: No such file or directory",)"
            R"("bundle":"rel )" "\xc3\xbc" R"(.zip","label":"Q8-NV 4.2 \u00fe","bundleSha256":"cd34","signingKey":null})" "\n"
            R"({"command":"download","event":"text","text":"\u001b[0m console"})" "\n"
            R"({"command":"download","event":"bundle","bundle":"rel )" "\xc3\xbc" R"(.zip","label":"Q8-NV 4.2 \u00fe","bundleSha256":"cd34","signingKey":null})" "\n"
            R"({"command":"download","event":"summary"})" "\n");
}

// A stand-in for one device's `vantor download --progress=json`: its events on standard error,
// as that command writes them, one line that is no event, and a failing exit.
const char* const kDeviceDownload = R"(#!/bin/sh
cat >&2 <<'LINES'
{"command":"download","event":"progress","slot":"F/W","position":51}
{"command":"download","event":"message","level":"info","slot":"F/W","text":"caf)" "\xc3\xa9" R"( \"q\"\t\u0001"}
{"command":"download","event":"result","slot":"F/W","file":"fw.hdr","ok":true,"bytes":40000,"sha256":"ab12"}
{"command":"download","event":"result","slot":"GPS DB","file":"db )" "\xc3\xbc" R"(.hdr","ok":false,"bytes":0,"sha256":"e3b0","reason":"GPS DB: timed out","device":"not this","serial":"nor this"}
{"command":"download","event":"message","level":"error","slot":"Voice","text":"No HDR file!"}
plain words
LINES
exit 3
)";

// The station's events on a device's download, and its log record of the device, with and
// without a release bundle.
TEST(StationLines, TheStationPassesEachEventOnWithItsDeviceAndLogsTheRecord) {
  TempDir dir;
  const std::string program = dir.file("fake-vantor");
  std::ofstream(program) << kDeviceDownload;
  ::chmod(program.c_str(), 0755);
  common::StopSignals signals(common::StopSignals::Repeat::Tell);
  // Both runs share one program but each logs to its own file, so the second run's log holds only
  // its own record.
  for (const bool bundled : {false, true}) {
    SCOPED_TRACE(bundled ? "from a bundle" : "loose files");
    download::station::StationSettings settings;
    settings.program = program;
    settings.files = {"fw.hdr", "db \xc3\xbc.hdr", "voice\xff.vd", ""};
    settings.arguments = download::slotArguments(settings.files);
    if (bundled) settings.release = kRelease;
    settings.logPath = dir.file(bundled ? "bundled.jsonl" : "loose.jsonl");
    settings.pollMs = 20;
    CapturedJson out;
    cli::JsonProgress json(out.file(), "download");
    const auto bus = [] {
      download::station::BusView view;
      view.devices = {{"sim-1", "Q8A"}};
      return view;
    };
    // One is expected because the only device fails: its download exits 3 and one slot failed.
    EXPECT_EQ(cli::runStation(settings, &json, signals, bus), 1);

    const std::string release =
        R"("bundle":"rel )" "\xc3\xbc" R"(.zip","label":"Q8-NV 4.2 \u00fe","bundleSha256":"cd34","signingKey":null)";
    const std::string device = R"("device":"sim-1","serial":"Q8A")";
    // The station adds device and serial right after event and drops the device and serial the
    // download wrote itself ("not this"); the bundle event leads only when bundled, and the line
    // that is no JSON becomes an info message, with level written before device.
    EXPECT_EQ(out.text(),
              (bundled ? R"({"command":"download","event":"bundle",)" + release + "}\n" : std::string()) +
                  R"({"command":"download","event":"started",)" + device + "}\n" +
                  R"({"command":"download","event":"progress",)" + device + R"(,"slot":"F/W","position":51})" "\n" +
                  R"({"command":"download","event":"message",)" + device +
                  R"(,"level":"info","slot":"F/W","text":"caf)" "\xc3\xa9" R"( \"q\"\t\u0001"})" "\n" +
                  R"({"command":"download","event":"result",)" + device +
                  R"(,"slot":"F/W","file":"fw.hdr","ok":true,"bytes":40000,"sha256":"ab12"})" "\n" +
                  R"({"command":"download","event":"result",)" + device +
                  R"(,"slot":"GPS DB","file":"db )" "\xc3\xbc" R"(.hdr","ok":false,"bytes":0,"sha256":"e3b0","reason":"GPS DB: timed out"})" "\n" +
                  R"({"command":"download","event":"message",)" + device +
                  R"(,"level":"error","slot":"Voice","text":"No HDR file!"})" "\n" +
                  R"({"command":"download","event":"message","level":"info",)" + device + R"(,"text":"plain words"})" "\n" +
                  R"({"command":"download","event":"ended",)" + device + R"(,"ok":false})" "\n" +
                  R"({"command":"download","event":"summary","done":0,"failed":1})" "\n");

    // The log is read as binary so its bytes compare exactly.
    std::ifstream logFile(settings.logPath, std::ios::binary);
    std::stringstream log;
    log << logFile.rdbuf();
    // The time is the clock at run time, so it is replaced by "T"; a time in any other form than
    // this UTC pattern is not replaced and fails the comparison.
    const std::string logged = std::regex_replace(log.str(), std::regex(R"("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")"), R"("time":"T")");
    // The Voice reason joins "not sent" with the device's own error message for that slot, and the
    // release fields sit between ok and slots only when bundled.
    EXPECT_EQ(logged, R"({"time":"T",)" + device + R"(,"ok":false,)" + (bundled ? release + "," : std::string()) +
                          R"("slots":[{"slot":"F/W","file":"fw.hdr","outcome":"sent","bytes":40000,"sha256":"ab12"},)"
                          R"({"slot":"GPS DB","file":"db )" "\xc3\xbc" R"(.hdr","outcome":"failed","bytes":0,"sha256":"e3b0","reason":"GPS DB: timed out"},)"
                          R"({"slot":"Voice","file":"voice\u00ff.vd","outcome":"failed","reason":"Voice: voice\u00ff.vd not sent, No HDR file!"}]})" "\n");
  }
}

}  // namespace
}  // namespace vantor::test
