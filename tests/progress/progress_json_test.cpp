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

// A flat JSON object of strings and integers, as the progress lines are; nullopt when the line
// is not one (strict: no trailing text, escapes checked).
std::optional<std::map<std::string, std::string>> parseFlatObject(const std::string& line) {
  std::size_t at = 0;
  auto skip = [&] {
    while (at < line.size() && line[at] == ' ') ++at;
  };
  auto string = [&]() -> std::optional<std::string> {
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    std::string out;
    for (++at; at < line.size(); ++at) {
      const char c = line[at];
      if (c == '"') {
        ++at;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++at >= line.size()) return std::nullopt;
      switch (line[at]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (at + 4 >= line.size()) return std::nullopt;
          const int code = std::stoi(line.substr(at + 1, 4), nullptr, 16);
          if (code > 0xFF) return std::nullopt;  // our texts are single-byte
          out += static_cast<char>(code);
          at += 4;
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  };
  std::map<std::string, std::string> object;
  skip();
  if (at >= line.size() || line[at++] != '{') return std::nullopt;
  for (;;) {
    skip();
    const auto key = string();
    if (!key) return std::nullopt;
    skip();
    if (at >= line.size() || line[at++] != ':') return std::nullopt;
    skip();
    std::string value;
    if (at < line.size() && line[at] == '"') {
      const auto text = string();
      if (!text) return std::nullopt;
      value = *text;
    } else {
      const std::size_t start = at;
      if (at < line.size() && line[at] == '-') ++at;
      while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) ++at;
      if (at == start) return std::nullopt;
      value = line.substr(start, at - start);
    }
    object[*key] = value;
    skip();
    if (at < line.size() && line[at] == ',') {
      ++at;
      continue;
    }
    if (at < line.size() && line[at] == '}') {
      ++at;
      break;
    }
    return std::nullopt;
  }
  if (at != line.size()) return std::nullopt;
  return object;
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
Events eventsOf(const ProgramRun& run, const std::string& command) {
  Events events;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    const auto object = parseFlatObject(line);
    EXPECT_TRUE(object.has_value()) << "not a JSON line: " << line;
    if (!object) continue;
    EXPECT_EQ(object->count("command") == 1 ? object->at("command") : "", command) << line;
    EXPECT_TRUE(object->count("event") == 1 && (object->at("event") == "progress" || object->at("event") == "message"))
        << line;
    if (object->at("event") == "message") EXPECT_EQ(object->count("text"), 1u) << line;
    if (object->at("event") == "progress") EXPECT_EQ(object->count("position"), 1u) << line;
    events.all.push_back(*object);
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
  ProgramRun run(const std::string& arguments) {
    return runProgram("cd " + dir_.path() + " && " + kVantor + " " + arguments, dir_.path());
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }
  TempFolder dir_;
};

TEST(JsonLines, EscapesEveryTextIntoOneValidLine) {
  const std::string text = "USB disconnect!\n\nCheck USB!\t\"quoted\" \\ \x01 \xE9";
  const auto object = parseFlatObject("{\"text\":" + cli::jsonString(text) + "}");
  ASSERT_TRUE(object.has_value()) << cli::jsonString(text);
  EXPECT_EQ(object->at("text"), text);
  EXPECT_EQ(cli::jsonString(text).find('\n'), std::string::npos);
}

TEST_F(ProgressJson, DownloadReportsEachChunkAndEachMessage) {
  SimProcess sim;
  std::vector<std::uint8_t> image(5000, 0x11);
  write("fw.bin", image);
  ASSERT_EQ(run("hdrgen -N fw.bin").status, 0);
  write("bad.hdr", std::vector<std::uint8_t>(2048, '#'));

  const ProgramRun plain = run("download --fw fw.hdr --voice bad.hdr");
  const ProgramRun json = run("download --progress=json --fw fw.hdr --voice bad.hdr");
  EXPECT_EQ(json.status, plain.status);
  // The status lines stay on standard output; the two runs may fall in different seconds.
  EXPECT_EQ(withoutClock(json.out), withoutClock(plain.out));
  const Events events = eventsOf(json, "download");
  // 5056 bytes of payload: S = 50, chunks of 2048, 2048, 960.
  EXPECT_EQ(events.positions("F/W"), (std::vector<long>{40, 81, 101}));
  EXPECT_TRUE(events.hasMessage("No HDR file!"));

  const ProgramRun usage = run("download --progress=json");
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(eventsOf(usage, "download").hasMessage("nothing to download"));
  EXPECT_EQ(run("download --progress=xml --fw fw.hdr").status, 2);

  sim.absent();
  const ProgramRun absent = run("download --progress=json --fw fw.hdr");
  EXPECT_EQ(absent.status, run("download --fw fw.hdr").status);
  EXPECT_TRUE(eventsOf(absent, "download").hasMessage("USB disconnect!\n\nCheck USB!"));
}

TEST_F(ProgressJson, VoiceAndImageReportProgressToTheEnd) {
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 " + (dir_ / "a.wav") + " synth 0.4 sine 440 && sox -n -r 8000 -c 1 -b 16 " +
                         (dir_ / "b.wav") + " synth 0.2 sine 700 && sox -n -r 8000 -c 2 -b 16 " + (dir_ / "st.wav") +
                         " synth 0.1 sine 300")
                            .c_str()),
            0);
  ProgramRun r = run("voice --progress=json a.wav b.wav:3");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<long> positions = eventsOf(r, "voice").positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 100);
  r = run("voice --progress=json a.wav st.wav");
  EXPECT_EQ(r.status, run("voice a.wav st.wav").status);
  EXPECT_EQ(eventsOf(r, "voice").all.size(), 1u) << r.err;

  // A 2 x 2 BMP (24 bits, bottom-up rows padded to 4 bytes).
  std::vector<std::uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                   1, 0, 24, 0};
  bmp.resize(54, 0);
  for (int row = 0; row < 2; ++row) bmp.insert(bmp.end(), {0, 0, 255, 0, 255, 0, 0, 0});
  write("p.bmp", bmp);
  r = run("image --progress=json --output p.hdr p.bmp");
  ASSERT_EQ(r.status, 0) << r.err;
  const Events events = eventsOf(r, "image");
  positions = events.positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), 100);
  EXPECT_TRUE(events.hasMessage("1 file(s) has been converted"));
  r = run("image --progress=json --output p.hdr missing.bmp");
  EXPECT_EQ(r.status, run("image --output p.hdr missing.bmp").status);
  eventsOf(r, "image");
  r = run("image --progress=json --flash tape p.bmp");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(eventsOf(r, "image").hasMessage("--flash takes serial or nand"));
}

}  // namespace
}  // namespace vantor::test
