// --progress=json: every line on standard error is one JSON object (a progress step or a
// message), nothing else is written there, and the exit status is the one without the option.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "cli/progress_json.h"
#include "tests/install/run_program.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// Decodes the lines of a JSON stream with Python's json module: every line must be a JSON object
// (in strict UTF-8); each comes back as its fields, strings decoded, numbers and booleans as
// JSON writes them. A line that is no JSON object comes back as a field "!" holding it.
std::vector<std::map<std::string, std::string>> decodeJsonLines(const std::string& text, const std::string& scratch) {
  const std::string input = scratch + "/lines.json";
  std::ofstream(input, std::ios::binary) << text;
  const ProgramRun decoded = runProgram(
      "python3 -c '\n"
      "import json, sys\n"
      "out = sys.stdout.buffer\n"
      "for line in open(sys.argv[1], encoding=\"utf-8\", newline=\"\\n\"):\n"
      "    try:\n"
      "        o = json.loads(line)\n"
      "        assert isinstance(o, dict) and line.endswith(\"\\n\") and \"\\n\" not in line[:-1]\n"
      "    except Exception:\n"
      "        o = {\"!\": line}\n"
      "    for k, v in o.items():\n"
      "        v = v if isinstance(v, str) else json.dumps(v)\n"
      "        out.write(k.encode() + b\"\\x1d\" + v.encode(\"utf-8\", \"surrogateescape\") + b\"\\x1f\")\n"
      "    out.write(b\"\\x1e\")\n"
      "' " + input,
      scratch);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  std::vector<std::map<std::string, std::string>> objects;
  std::size_t at = 0;
  for (std::size_t end; (end = decoded.out.find('\x1e', at)) != std::string::npos; at = end + 1) {
    std::map<std::string, std::string> object;
    const std::string record = decoded.out.substr(at, end - at);
    std::size_t f = 0;
    for (std::size_t stop; (stop = record.find('\x1f', f)) != std::string::npos; f = stop + 1) {
      const std::string field = record.substr(f, stop - f);
      const std::size_t mark = field.find('\x1d');
      object[field.substr(0, mark)] = field.substr(mark + 1);
    }
    objects.push_back(object);
  }
  return objects;
}

struct Events {
  std::vector<std::map<std::string, std::string>> all;
  std::vector<long> positions(const std::string& slot = "") const {
    std::vector<long> out;
    for (const auto& e : all) {
      if (e.at("event") == "progress" && (slot.empty() || e.at("slot") == slot)) out.push_back(std::stol(e.at("position")));
    }
    return out;
  }
  bool hasMessage(const std::string& part) const {
    for (const auto& e : all) {
      if (e.at("event") == "message" && e.at("text").find(part) != std::string::npos) return true;
    }
    return false;
  }
};

// Every line of standard error must be a JSON object of the command.
Events eventsOf(const ProgramRun& run, const std::string& command, const std::string& scratch) {
  Events events;
  for (const auto& object : decodeJsonLines(run.err, scratch)) {
    EXPECT_EQ(object.count("!"), 0u) << "not a JSON line: " << (object.count("!") ? object.at("!") : "");
    if (object.count("!")) continue;
    EXPECT_EQ(object.count("command") == 1 ? object.at("command") : "", command);
    const std::string event = object.count("event") ? object.at("event") : "";
    EXPECT_TRUE(event == "progress" || event == "message" || event == "result") << event;
    if (event == "message") EXPECT_EQ(object.count("text"), 1u);
    if (event == "progress") EXPECT_EQ(object.count("position"), 1u);
    if (event == "result") EXPECT_TRUE(object.count("ok") == 1 && object.count("file") == 1);
    events.all.push_back(object);
  }
  EXPECT_TRUE(run.err.empty() || run.err.back() == '\n');
  return events;
}

// Status lines with the clock of the "-> Time : " line taken out.
std::string withoutClock(const std::string& lines) {
  return std::regex_replace(lines, std::regex(R"(-> Time : [0-9/]+ )"), "-> Time : (clock) ");
}

class ProgressJson : public ::testing::Test {
 protected:
  // `vantor ARGUMENTS` in the test's folder (or the command line as it is, with vantor=false).
  ProgramRun run(const std::string& arguments, bool vantor = true) {
    return runProgram("cd " + dir_.path().string() + " && " + (vantor ? kVantor + " " : "") + arguments, dir_.path().string());
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }
  TempDir dir_;
};

TEST(JsonLines, UnicodePassesThroughAndOtherBytesAreEscapedIntoOneValidLine) {
  TempDir scratch;
  const struct {
    std::string text;
    std::string decoded;  // as a JSON parser reads it
  } cases[] = {
      {"USB disconnect!\n\nCheck USB!\t\"quoted\" \\ \x01", "USB disconnect!\n\nCheck USB!\t\"quoted\" \\ \x01"},
      {"f\xC3\xAFrmware-\xC3\xB6.hdr \xE2\x82\xAC \xF0\x9F\x98\x80", "f\xC3\xAFrmware-\xC3\xB6.hdr \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin-1 \xE9 and a cut \xC3", "latin-1 \xC3\xA9 and a cut \xC3\x83"},  // bytes that are no UTF-8: U+00XX
      {"overlong \xC0\xAF, surrogate \xED\xA0\x80", "overlong \xC3\x80\xC2\xAF, surrogate \xC3\xAD\xC2\xA0\xC2\x80"},
  };
  std::string lines;
  for (const auto& c : cases) lines += "{\"text\":" + cli::jsonString(c.text) + "}\n";
  const auto objects = decodeJsonLines(lines, scratch.path().string());
  ASSERT_EQ(objects.size(), std::size(cases));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ASSERT_EQ(objects[i].count("text"), 1u) << lines;
    EXPECT_EQ(objects[i].at("text"), cases[i].decoded);
  }
}

TEST_F(ProgressJson, DownloadReportsEachChunkEachMessageAndEachSlotsResult) {
  SimProcess sim;
  std::vector<std::uint8_t> image(5000, 0x11);
  write("f\xC3\xAFrmware-\xC3\xB6.bin", image);
  ASSERT_EQ(run("hdrgen -N f\xC3\xAFrmware-\xC3\xB6.bin").status, 0);
  const std::string fw = "f\xC3\xAFrmware-\xC3\xB6.hdr";
  write("bad.hdr", std::vector<std::uint8_t>(2048, '#'));

  const ProgramRun plain = run("download --fw " + fw + " --voice bad.hdr");
  const ProgramRun json = run("download --progress=json --fw " + fw + " --voice bad.hdr");
  EXPECT_EQ(json.status, plain.status);
  // The status lines stay on standard output; the two runs may fall in different seconds.
  EXPECT_EQ(withoutClock(json.out), withoutClock(plain.out));
  const Events events = eventsOf(json, "download", dir_.path().string());
  // 5056 bytes of payload: S = 50, chunks of 2048, 2048, 960.
  EXPECT_EQ(events.positions("F/W"), (std::vector<long>{40, 81, 101}));
  bool sawHeaderMessage = false;
  std::vector<std::map<std::string, std::string>> results;
  for (const auto& e : events.all) {
    if (e.at("event") == "message" && e.at("text") == "No HDR file!") sawHeaderMessage = e.count("slot") && e.at("slot") == "Voice";
    if (e.at("event") == "result") results.push_back(e);
  }
  EXPECT_TRUE(sawHeaderMessage) << "the message carries its slot";
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].at("slot"), "F/W");
  EXPECT_EQ(results[0].at("file"), fw);  // the name's UTF-8 decodes as it is
  EXPECT_EQ(results[0].at("ok"), "true");
  EXPECT_EQ(results[0].at("bytes"), "5056");
  const auto transfers = sim.waitForTransfers(1);
  EXPECT_EQ(results[0].at("sha256"), transfers[0].sha256);
  EXPECT_EQ(results[1].at("slot"), "Voice");
  EXPECT_EQ(results[1].at("ok"), "false");
  EXPECT_NE(results[1].at("reason").find("bad.hdr not sent, it is not a download file"), std::string::npos);

  const ProgramRun usage = run("download --progress=json");
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(eventsOf(usage, "download", dir_.path().string()).hasMessage("nothing to download"));
  EXPECT_EQ(run("download --progress=xml --fw " + fw).status, 2);

  // What the USB library writes on standard error becomes a message too.
  sim.absent();
  const ProgramRun absent = run("env RZ8USB_DEBUG=1 " + kVantor + " download --progress=json --fw " + fw, false);
  EXPECT_EQ(absent.status, run("download --fw " + fw).status);
  const Events gone = eventsOf(absent, "download", dir_.path().string());
  EXPECT_TRUE(gone.hasMessage("USB disconnect!\n\nCheck USB!"));
  EXPECT_TRUE(gone.hasMessage("librz8usb: ")) << absent.err;
}

// A position is written only when it changes: a payload of 200 bytes reports 200 once per
// chunk, one chunk; one of 100 000 in 2048-byte chunks reports 49 distinct positions.
TEST_F(ProgressJson, APositionIsWrittenOnlyWhenItChanges) {
  SimProcess sim;
  write("big.bin", std::vector<std::uint8_t>(300000, 0x22));
  ASSERT_EQ(run("hdrgen -N big.bin").status, 0);
  const ProgramRun json = run("download --progress=json --fw big.hdr");
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<long> positions = eventsOf(json, "download", dir_.path().string()).positions("F/W");
  ASSERT_FALSE(positions.empty());
  for (std::size_t i = 1; i < positions.size(); ++i) EXPECT_NE(positions[i], positions[i - 1]);
  EXPECT_EQ(positions.back(), 100);
}

// The result events of a generator: one per output file, with its bytes and SHA-256 as on disk.
void expectOutputResults(const Events& events, const std::vector<std::string>& files) {
  std::vector<std::string> seen;
  for (const auto& e : events.all) {
    if (e.at("event") != "result") continue;
    seen.push_back(e.at("file"));
    EXPECT_EQ(e.at("ok"), "true") << e.at("file");
    const std::string bytes = readText(e.at("file"));
    EXPECT_EQ(e.at("bytes"), std::to_string(bytes.size()));
    EXPECT_EQ(e.at("sha256"), sha256Hex(bytes.data(), bytes.size()));
  }
  EXPECT_EQ(seen, files);
}

TEST_F(ProgressJson, VoiceAndImageReportProgressToTheEndAndEachOutput) {
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 " + (dir_ / "a.wav") + " synth 0.4 sine 440 && sox -n -r 8000 -c 1 -b 16 " +
                         (dir_ / "b.wav") + " synth 0.2 sine 700 && sox -n -r 8000 -c 2 -b 16 " + (dir_ / "st.wav") +
                         " synth 0.1 sine 300")
                            .c_str()),
            0);
  ProgramRun r = run("voice --progress=json a.wav b.wav:3");
  ASSERT_EQ(r.status, 0) << r.err;
  expectOutputResults(eventsOf(r, "voice", dir_.path().string()), {dir_ / "TAVO_DATA.HDR", dir_ / "TAVO_DATA.h"});
  std::vector<long> positions = eventsOf(r, "voice", dir_.path().string()).positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 100);
  r = run("voice --progress=json a.wav st.wav");
  EXPECT_EQ(r.status, run("voice a.wav st.wav").status);
  EXPECT_EQ(eventsOf(r, "voice", dir_.path().string()).all.size(), 1u) << r.err;  // the stereo file's message

  // A 2 x 2 BMP (24 bits, bottom-up rows padded to 4 bytes).
  std::vector<std::uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                   1, 0, 24, 0};
  bmp.resize(54, 0);
  for (int row = 0; row < 2; ++row) bmp.insert(bmp.end(), {0, 0, 255, 0, 255, 0, 0, 0});
  write("p.bmp", bmp);
  r = run("image --progress=json --output p.hdr p.bmp");
  ASSERT_EQ(r.status, 0) << r.err;
  const Events events = eventsOf(r, "image", dir_.path().string());
  positions = events.positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 100);
  EXPECT_TRUE(events.hasMessage("1 file(s) has been converted"));
  expectOutputResults(events, {dir_ / "p.hdr", dir_ / "p.h"});
  r = run("image --progress=json --output p.hdr missing.bmp");
  EXPECT_EQ(r.status, run("image --output p.hdr missing.bmp").status);
  eventsOf(r, "image", dir_.path().string());
  r = run("image --progress=json --flash tape p.bmp");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(eventsOf(r, "image", dir_.path().string()).hasMessage("--flash takes serial or nand"));
}

}  // namespace
}  // namespace vantor::test
