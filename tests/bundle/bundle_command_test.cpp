// vantor bundle and vantor inspect on a bundle, as a release engineer runs them: download files
// made by vantor hdrgen go into a bundle that unzip lists, that checks out (as text and as JSON
// events), that inspect shows and that extracts to the same bytes; usage errors, refusals, and
// memory that stays flat with a large firmware.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/sha256.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/install/run_program.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vantor::bundle::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The built program that run() and the direct runProgram calls below start.
const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// Reads the whole file into memory, so it suits only the small files here; the big firmware is
// compared with cmp instead.
std::string sha256Of(const std::string& path) {
  const test::Bytes bytes = test::readBytes(path);
  return common::Sha256::hex(bytes.data(), bytes.size());
}

// Each line of standard error as a JSON object; a line that is none fails the test.
std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With exceptions turned off, nlohmann returns a discarded value for malformed text instead of
    // throwing, and is_object() is false for it.
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << "not a JSON line: " << line;
    if (parsed.is_object()) lines.push_back(parsed);
  }
  return lines;
}

// SetUp makes the download files fw.hdr and db.hdr in dir_, and each test works on them by
// relative name through run().
class BundleCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed gives the same payload bytes on every run, so sizes and digests stay
    // repeatable.
    std::mt19937 random(5);
    for (const auto& [name, size] : {std::pair{"fw.bin", 3000}, std::pair{"db.bin", 3700}}) {
      test::Bytes bytes(size);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      test::writeBytes(dir_ / name, bytes);
    }
    ASSERT_EQ(run("hdrgen -N fw.bin").status, 0);
    // The UART port and the 0x40000 address given here are what inspect must report for the GPS DB
    // slot further down.
    ASSERT_EQ(run("hdrgen -S db.bin --port uart --address 0x40000").status, 0);
  }
  test::ProgramRun run(const std::string& arguments) {
    // The cd makes relative names resolve in dir_; runProgram keeps run.out and run.err in
    // scratch_, so dir_.entries() lists only the files the commands made.
    return test::runProgram("cd '" + dir_.path().string() + "' && " + kVantor + " " + arguments, scratch_.path().string());
  }
  test::TempDir dir_;
  test::TempDir scratch_;  // the commands' captured outputs
};

TEST_F(BundleCommand, CreateCheckInspectAndExtractARelease) {
  const test::ProgramRun made = run("bundle create --fw fw.hdr --db db.hdr --label 'Release 7' -o rel.zip");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_THAT(made.out, HasSubstr("bundle \"Release 7\", created "));

  // unzip reading the archive shows it is an ordinary zip holding the manifest and both members.
  const test::ProgramRun listed = test::runProgram("unzip -l '" + (dir_ / "rel.zip") + "'", scratch_.path().string());
  ASSERT_EQ(listed.status, 0);
  for (const char* name : {"manifest.json", "fw.hdr", "db.hdr"}) EXPECT_THAT(listed.out, HasSubstr(name));

  const test::ProgramRun checked = run("bundle check rel.zip");
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_THAT(checked.out, HasSubstr("F/W     fw.hdr: sound"));
  EXPECT_THAT(checked.out, HasSubstr("GPS DB  db.hdr: sound"));
  // The reported size and digest must match the archive file itself.
  EXPECT_THAT(checked.out, HasSubstr("archive: " + std::to_string(std::filesystem::file_size(dir_ / "rel.zip")) +
                                     " bytes, sha256 " + sha256Of(dir_ / "rel.zip")));
  EXPECT_THAT(checked.out, HasSubstr("the bundle is sound"));

  const test::ProgramRun json = run("bundle check --progress=json rel.zip");
  EXPECT_EQ(json.status, 0);
  // In JSON mode standard output stays empty and every event goes to standard error.
  EXPECT_EQ(json.out, "");
  // The bundle-wide result has no "slot" key, so value("slot", "") files it under "", giving three
  // keys: F/W, GPS DB and "".
  std::map<std::string, nlohmann::json> results;  // by slot; "" for the bundle
  bool labelled = false;
  for (const nlohmann::json& event : jsonLines(json.err)) {
    EXPECT_EQ(event["command"], "bundle");
    if (event["event"] == "result") results[event.value("slot", "")] = event;
    // Each manifest event overwrites the flag, so the last one seen decides.
    if (event["event"] == "manifest") labelled = event["label"] == "Release 7" && event["formatVersion"] == 1;
  }
  EXPECT_TRUE(labelled);
  ASSERT_EQ(results.size(), 3u) << json.err;
  EXPECT_EQ(results["F/W"]["ok"], true);
  EXPECT_EQ(results["F/W"]["sha256"], sha256Of(dir_ / "fw.hdr"));
  EXPECT_EQ(results["GPS DB"]["file"], "db.hdr");
  EXPECT_EQ(results["GPS DB"]["sha256"], sha256Of(dir_ / "db.hdr"));
  EXPECT_EQ(results[""]["sha256"], sha256Of(dir_ / "rel.zip"));

  const test::ProgramRun inspected = run("inspect rel.zip");
  EXPECT_EQ(inspected.status, 0) << inspected.err;
  EXPECT_THAT(inspected.out, HasSubstr("bundle \"Release 7\""));
  // The 0x40000 given to hdrgen is shown zero-padded to eight hex digits.
  EXPECT_THAT(inspected.out, HasSubstr("rel.zip: GPS DB db.hdr\n-> port: UART\n-> flash memory: Serial\n-> start address: 0x00040000"));
  EXPECT_THAT(inspected.out, HasSubstr("rel.zip: F/W fw.hdr\n-> port: USB\n-> flash memory: e-flash"));
  EXPECT_THAT(inspected.out, Not(HasSubstr("problem")));

  const test::ProgramRun extracted = run("bundle extract rel.zip -C unpacked");
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(test::readBytes(dir_ / "unpacked/fw.hdr"), test::readBytes(dir_ / "fw.hdr"));
  EXPECT_EQ(test::readBytes(dir_ / "unpacked/db.hdr"), test::readBytes(dir_ / "db.hdr"));
  EXPECT_THAT(test::readText(dir_ / "unpacked/manifest.json"), HasSubstr("\"label\": \"Release 7\""));
}

TEST_F(BundleCommand, UsageErrorsEndWithStatus2) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  // Every usage error exits with 2, unlike the refusals in the other tests, which exit with 1.
  for (const Case& c : std::initializer_list<Case>{
           {"bundle", "create, sign, check or extract?"},
           {"bundle pack rel.zip", "unknown action pack"},
           {"bundle create --label L -o rel.zip", "no slot given"},
           {"bundle create --fw fw.hdr -o rel.zip", "--label is needed"},
           {"bundle create --fw fw.hdr --label '' -o rel.zip", "the label is empty"},
           // A right-to-left override would show "Release 4.2 UE" as "Release EU 2.4" on a terminal.
           {"bundle create --fw fw.hdr --label 'Release \xe2\x80\xae" "4.2 UE' -o rel.zip",
            "the label holds the invisible formatting character U+202E at byte 8"},
           {"bundle create --fw fw.hdr --label \"$(printf 'Release\\033[2J')\" -o rel.zip",
            "the label is not one line of text: it holds the control character U+001B at byte 7"},
           {"bundle create --fw fw.hdr --label L", "-o OUT is needed"},
           {"bundle create --fw fw.hdr --label L -o rel.zip --table t.h", "unknown option --table"},
           {"bundle check", "no bundle given"},
           {"bundle extract rel.zip", "-C DIR is needed"},
       }) {
    SCOPED_TRACE(c.arguments);
    const test::ProgramRun r = run(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(std::string("vantor bundle: ") + c.says));
  }
  // None of the failed invocations may leave an archive behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "rel.zip"));
}

TEST_F(BundleCommand, AnInputThatIsNoDownloadFileIsRefusedByName) {
  // fw.bin is the raw random file, not a download file made by hdrgen.
  const test::ProgramRun text = run("bundle create --fw fw.hdr --voice fw.bin --label L -o rel.zip");
  EXPECT_EQ(text.status, 1);
  EXPECT_THAT(text.err, HasSubstr("vantor bundle: fw.bin: it is no sound download file: at offset 0: byte 0 is"));
  const test::ProgramRun json = run("bundle create --fw fw.hdr --voice fw.bin --label L -o rel.zip --progress=json");
  EXPECT_EQ(json.status, 1);
  const std::vector<nlohmann::json> events = jsonLines(json.err);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "message");
  const auto result = std::find_if(events.begin(), events.end(), [](const auto& e) { return e["event"] == "result"; });
  ASSERT_NE(result, events.end());
  EXPECT_EQ((*result)["ok"], false);
  EXPECT_THAT((*result)["reason"].get<std::string>(), HasSubstr("it is no sound download file"));
  // Nothing is written: dir_ still holds only the four files SetUp made.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"db.bin", "db.hdr", "fw.bin", "fw.hdr"}));
}

TEST_F(BundleCommand, ExtractNeverWritesThroughALink) {
  ASSERT_EQ(run("bundle create --fw fw.hdr --label L -o rel.zip").status, 0);
  const std::string outside = dir_ / "outside.txt";
  test::writeText(outside, "keep me");
  std::filesystem::create_directory(dir_ / "x");
  // The link sits exactly where extract would write fw.hdr; the link and its target must both
  // survive unchanged.
  std::filesystem::create_symlink(outside, dir_ / "x/fw.hdr");
  const test::ProgramRun r = run("bundle extract rel.zip -C x");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("x/fw.hdr: it is a symbolic link; nothing is written through it"));
  EXPECT_EQ(test::readText(outside), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "x/fw.hdr"));
}

// Peak resident memory of a command in KiB, from GNU time.
long peakKiB(const test::ProgramRun& run) {
  // GNU time appends "peak N" to standard error; rfind takes the last occurrence, and +5 skips
  // "peak ". The result is -1 when it is absent, which the ASSERT_GT below catches.
  const auto at = run.err.rfind("peak ");
  return at == std::string::npos ? -1 : std::stol(run.err.substr(at + 5));
}

// A download file with 64 MiB of payload: a job that held it whole would need more than twice
// the memory bound below, and its reading takes long enough to be stopped midway.
void writeLargeFirmware(const std::string& path) {
  // 64 << 20 = 67,108,864 bytes = 65,536 KiB, which is more than twice the 32,768 KiB bound.
  constexpr std::size_t kPayload = std::size_t{64} << 20;
  format::DownloadHeader header;
  header.size = static_cast<std::int32_t>(kPayload);
  // With size 67,108,864, blockCount becomes 1,048,576.
  header.blockCount = header.size / 64;
  const format::HeaderArea area = format::serialize(header);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(area.data()), area.size());
  std::mt19937 random(9);
  // The payload is written in 64 pieces of 1 MiB, so the test itself never holds it whole.
  std::vector<char> piece(1 << 20);
  for (std::size_t done = 0; done < kPayload; done += piece.size()) {
    for (char& c : piece) c = static_cast<char>(random());
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

TEST_F(BundleCommand, ALargeFirmwareGoesInAndOutWithFlatMemory) {
  writeLargeFirmware(dir_ / "big.hdr");
  // 32 MiB expressed in KiB, the unit of time's %M.
  constexpr long kBoundKiB = 32 * 1024;
  const std::string time = "/usr/bin/time -f 'peak %M' ";
  for (const std::string& job : {std::string("bundle create --fw big.hdr --label Big -o big.zip"),
                                 std::string("bundle check big.zip"), std::string("bundle extract big.zip -C out")}) {
    SCOPED_TRACE(job);
    const test::ProgramRun r = test::runProgram("cd '" + dir_.path().string() + "' && " + time + kVantor + " " + job,
                                                scratch_.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    const long peak = peakKiB(r);
    ASSERT_GT(peak, 0) << r.err;
    EXPECT_LT(peak, kBoundKiB);
    // The peaks are printed so that a run's output records how close each job came to the bound.
    std::printf("%s: peak resident %ld KiB\n", job.c_str(), peak);
  }
  // cmp exits with 0 only when the extracted firmware is byte for byte the input.
  EXPECT_EQ(test::runProgram("cmp '" + (dir_ / "big.hdr") + "' '" + (dir_ / "out/big.hdr") + "'", scratch_.path().string()).status, 0);
}

TEST_F(BundleCommand, ACtrlCWhileTheBundleIsWrittenLeavesNothing) {
  writeLargeFirmware(dir_ / "big.hdr");
  test::ChildOptions options;
  options.folder = dir_.path().string();
  test::ChildProcess child({kVantor, "bundle", "create", "--fw", "big.hdr", "--label", "Big", "-o", "big.zip"}, options);
  // Once the archive's temporary is there, the job is past its first reading.
  ASSERT_TRUE(test::pollUntil([&] { return !test::temporariesIn(dir_.path()).empty(); }, std::chrono::seconds(60)));
  child.signal(SIGINT);
  ASSERT_TRUE(child.wait());
  // The job must end by the signal, not with an ordinary exit status.
  EXPECT_TRUE(child.killedBy(SIGINT)) << child.err();
  EXPECT_THAT(child.err(), HasSubstr("big.zip: stopped; nothing was written"));
  // Neither big.zip nor its temporary may remain; only the input files are left.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"big.hdr", "db.bin", "db.hdr", "fw.bin", "fw.hdr"}));
}

}  // namespace
}  // namespace vantor::bundle::testing
