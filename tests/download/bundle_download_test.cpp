// Downloads from a release bundle: `vantor download --bundle` into one simulator, into several
// at once and as a station, each device's flash checked against the members' payloads and each
// log record against the release; bad bundles refused with nothing sent and nothing written; a
// bundle that changed after its check never reported sent; memory that stays flat for a large
// member.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bundle/bundle_reader.h"
#include "common/sha256.h"
#include "format/download_header.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/download/production_bench.h"
#include "tests/install/run_program.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;
using bundle::testing::DownloadFileRecipe;

constexpr const char* kLabel = "Q8-NV 4.2 EU";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string fileSha256(const std::string& path) {
  const Bytes bytes = readBytes(path);
  return common::Sha256::hex(bytes.data(), bytes.size());
}

// A release of four download files, one per slot, each to another flash and address, made into
// a bundle with `vantor bundle create`.
class BundleRoundTrip : public ::testing::Test {
 protected:
  struct Member {
    const char* option;
    const char* name;
    DownloadFileRecipe recipe;
    Bytes bytes;
  };

  BundleRoundTrip() {
    std::string options;
    for (Member& m : members) {
      m.bytes = bundle::testing::downloadFileBytes(m.recipe);
      writeBytes(dir.file(m.name), m.bytes);
      options += std::string(" ") + m.option + " " + dir.file(m.name);
    }
    const ProgramRun made =
        runProgram(kVantor + " bundle create --label '" + kLabel + "' -o " + path + options, dir.path().string());
    EXPECT_EQ(made.status, 0) << made.err;
    sha256 = fileSha256(path);
  }

  // The device holds exactly each member's payload, in one transfer per slot, and nothing else.
  void expectDeviceHoldsTheRelease(SimProcess& sim) {
    const std::vector<SimTransfer> transfers = settled(sim);
    ASSERT_EQ(transfers.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      SCOPED_TRACE(m.name);
      const Bytes payload(m.bytes.begin() + format::kHeaderAreaSize, m.bytes.end());
      EXPECT_EQ(transfers[i].payloadLength, payload.size());
      EXPECT_EQ(transfers[i].sha256, sha256Hex(payload.data(), payload.size()));
      EXPECT_EQ(sim.readFlash(static_cast<int>(m.recipe.flash), m.recipe.startAddress, payload.size()), payload);
    }
  }

  // A log record names the release and each member as it stands in the bundle.
  void expectRecordOfTheRelease(const std::string& record, const std::string& device) {
    EXPECT_THAT(record, HasSubstr("\"device\":\"" + device + "\""));
    EXPECT_THAT(record, HasSubstr("\"ok\":true,\"bundle\":\"" + path + "\",\"label\":\"" + kLabel +
                                  "\",\"bundleSha256\":\"" + sha256 + "\""));
    for (const Member& m : members) {
      const std::string payloadSha = sha256Hex(m.bytes.data() + format::kHeaderAreaSize, m.bytes.size() - format::kHeaderAreaSize);
      EXPECT_THAT(record, HasSubstr("\"file\":\"" + path + ":" + m.name + "\",\"outcome\":\"sent\",\"bytes\":" +
                                    std::to_string(m.recipe.payload) + ",\"sha256\":\"" + payloadSha + "\""));
    }
  }

  TempDir dir;
  const std::string path = dir.file("release.zip");
  std::string sha256;
  std::vector<Member> members = {
      {"--fw", "Q8_fwRe.hdr", {format::DownloadPort::Usb, format::FlashKind::EFlash, 0x0, 40 * 2048, 11}, {}},
      {"--db", "Db_mapRe.hdr", {format::DownloadPort::Usb, format::FlashKind::SerialFlash, 0x100000, 30000 / 64 * 64, 12}, {}},
      {"--voice", "Vo_krRe.hdr", {format::DownloadPort::Usb, format::FlashKind::SerialFlash, 0x400000, 8192, 13}, {}},
      {"--font", "Font_bigRe.hdr", {format::DownloadPort::Usb, format::FlashKind::NandFlash, 64, 4096, 14}, {}},
  };
};

TEST_F(BundleRoundTrip, OneDeviceGetsEveryMemberAndTheLogNamesTheRelease) {
  Bench bench(Bench::Road::Sim, 1);
  const std::string log = dir.file("log.jsonl");
  const ProgramRun r = runProgram(bench.vantor("download --bundle " + path + " --log " + log), dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  expectDeviceHoldsTheRelease(*bench.sims[0]);
  EXPECT_THAT(r.out, HasSubstr("Release \"" + std::string(kLabel) + "\" from " + path + ", sha256 " + sha256 + "\n"));
  EXPECT_THAT(r.out, HasSubstr("\nRelease unsigned\n"));
  // The engine's lines are those of loose files; the result lines name each member.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 4 * 6) << r.out;
  EXPECT_THAT(r.out, HasSubstr("-> flash memory: NAND\n-> start address: 0x00008000\n-> file size: 4096 bytes\n"));
  EXPECT_THAT(r.out, HasSubstr("F/W: 81920 bytes sent, sha256 "));
  const std::vector<std::string> records = linesOf(readText(log));
  ASSERT_EQ(records.size(), 1u);
  expectRecordOfTheRelease(records[0], bench.paths[0]);
}

TEST_F(BundleRoundTrip, EveryDeviceAtOnceGetsTheReleaseAndItsEventsNameIt) {
  Bench bench(Bench::Road::Sim, 3);
  const std::string log = dir.file("log.jsonl");
  const ProgramRun r = runProgram(bench.vantor("download --all-devices --progress=json --bundle " + path + " --log " + log),
                                  dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string release = "\"bundle\":\"" + path + "\",\"label\":\"" + kLabel + "\",\"bundleSha256\":\"" + sha256 +
                              "\",\"signingKey\":null";
  EXPECT_THAT(r.err, HasSubstr("{\"command\":\"download\",\"event\":\"bundle\"," + release + "}\n"));
  const std::vector<std::string> records = linesOf(readText(log));
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(bench.paths[i]);
    expectDeviceHoldsTheRelease(*bench.sims[i]);
    const auto record = std::find_if(records.begin(), records.end(), [&](const std::string& line) {
      return line.find("\"device\":\"" + bench.paths[i] + "\"") != std::string::npos;
    });
    ASSERT_NE(record, records.end());
    expectRecordOfTheRelease(*record, bench.paths[i]);
    // Each device's result events carry the release.
    const std::string result = "\"event\":\"result\",\"device\":\"" + bench.paths[i] + "\",\"serial\":\"" +
                               bench.serials[i] + "\",\"slot\":\"Font\",\"file\":\"" + path + ":Font_bigRe.hdr\",\"ok\":true";
    EXPECT_THAT(r.err, HasSubstr(result));
    const std::size_t at = r.err.find(result);
    ASSERT_NE(at, std::string::npos);
    EXPECT_THAT(r.err.substr(at, r.err.find('\n', at) - at), HasSubstr("," + release + "}"));
  }
}

TEST_F(BundleRoundTrip, AStationServesTheReleaseToEachDevicePluggedIn) {
  Bench bench(Bench::Road::Sim, 2, false);
  const std::string log = dir.file("station.jsonl");
  BackgroundRun station(bench, dir, "download --station --bundle " + path + " --log " + log);
  ASSERT_TRUE(station.waitFor("Waiting for a device")) << station.err();
  EXPECT_THAT(station.out(), HasSubstr("Release \"" + std::string(kLabel) + "\" from " + path + ", sha256 " + sha256));
  bench.sims[0]->present();
  ASSERT_TRUE(station.waitFor("[" + bench.paths[0] + "] done")) << station.out() << station.err();
  bench.sims[1]->present();
  ASSERT_TRUE(station.waitFor("[" + bench.paths[1] + "] done")) << station.out() << station.err();
  EXPECT_EQ(station.interrupt(), 0) << station.err();
  const std::vector<std::string> records = linesOf(readText(log));
  ASSERT_EQ(records.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(bench.paths[i]);
    expectDeviceHoldsTheRelease(*bench.sims[i]);
    expectRecordOfTheRelease(records[i], bench.paths[i]);
  }
}

// A station hands each device's download what its check found; the download refuses an archive
// that is not the one checked, before anything is sent, and a member whose bytes are not those
// of the check is never reported sent.
TEST_F(BundleRoundTrip, ADownloadHandedACheckedBundleRefusesOneThatChangedSince) {
  Bench bench(Bench::Road::Sim, 1);
  const std::string fw = dir.file(members[0].name);
  const std::string single = dir.file("single.zip");
  ASSERT_EQ(bundle::testing::makeBundle("good", single, fw), 0);
  const std::string verified = bundle::openBundle(single)->verified().text();
  const auto download = [&](const std::string& bundlePath) {
    return runProgram(bench.vantor("download --bundle " + bundlePath + " --bundle-verified " + verified), dir.path().string());
  };
  // Checked as it is: sent without being read whole first.
  ProgramRun r = download(single);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(settled(*bench.sims[0]).size(), 1u);

  struct stat st {};
  ASSERT_EQ(::stat(single.c_str(), &st), 0);
  const auto keepTime = [&](const std::string& file) {  // the archive's time as it was checked
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  // Another archive of the same size and time, whose manifest differs.
  const std::string other = dir.file("other.zip");
  ASSERT_EQ(bundle::testing::makeBundle("port", other, fw), 0);
  keepTime(other);
  // The same manifest, one byte of the member replaced: size and time are kept.
  const std::string swapped = dir.file("swapped.zip");
  ASSERT_EQ(bundle::testing::makeBundle("swapped", swapped, fw), 0);
  ASSERT_EQ(std::filesystem::file_size(swapped), std::filesystem::file_size(single));
  keepTime(swapped);
  // The bundle itself touched since.
  const std::string touched = dir.file("touched.zip");
  std::filesystem::copy_file(single, touched);

  const struct {
    std::string file;
    std::string says;
    std::size_t sent;  // transfers that reach the device
  } cases[] = {
      {touched, "the bundle is refused: " + touched + ": it changed after it was checked (its size or modification time is not the same)", 0},
      {other, "the bundle is refused: " + other + ": manifest.json is not the one that was checked", 0},
      {swapped, "F/W: 81920 bytes sent, but " + swapped + ":fw.hdr changed while it was sent", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::size_t before = settled(*bench.sims[0]).size();
    r = download(c.file);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_THAT(r.out, Not(HasSubstr("bytes sent, sha256")));
    EXPECT_EQ(settled(*bench.sims[0]).size(), before + c.sent);
  }
}

// Every bad bundle is refused by name with the reason before any device is chosen: nothing is
// sent to any device, the log is not made, nothing is written anywhere.
TEST(BadReleaseBundle, IsRefusedWithNothingSentAndNothingWritten) {
  Bench bench(Bench::Road::Sim, 2);
  for (const bundle::testing::BadBundle& bad : bundle::testing::badBundles()) {
    for (const char* mode : {"", "--all-devices "}) {
      SCOPED_TRACE(std::string(bad.fault) + " " + mode);
      TempDir dir;
      const std::string path = dir.file("bad.zip");
      bundle::testing::makeBadBundle(bad.fault, dir.path(), path);
      const std::string log = dir.file("log.jsonl");
      const ProgramRun r = runProgram(bench.vantor(std::string("download ") + mode + "--bundle " + path + " --log " + log),
                                      dir.path().string());
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.err, HasSubstr("vantor download: the bundle is refused: " + path + ": "));
      EXPECT_THAT(r.err, HasSubstr(bad.reason));
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.zip", "run.err", "run.out"}));
      EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "fw.hdr"));
    }
  }
  for (const auto& sim : bench.sims) EXPECT_TRUE(settled(*sim).empty()) << "nothing may be sent";
}

TEST(BadReleaseBundle, UsageErrors) {
  TempDir dir;
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"--bundle r.zip --fw fw.hdr", "--bundle and --fw exclude each other"},
      {"--bundle r.zip --font f.hdr", "--bundle and --font exclude each other"},
      {"--bundle ''", "--bundle needs a file"},
      {"--fw fw.hdr --bundle-verified x", "--bundle-verified goes with --bundle"},
      {"--bundle r.zip --bundle-verified 12:34", "--bundle-verified: not what a bundle's check gives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun r = runProgram(kVantor + " download " + c.arguments, dir.path().string());
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.says));
  }
}

// The peak resident set of the process, in KiB, of a shell command that execs it.
long peakKiB(const std::string& command, int& status) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct rusage usage {};
  int raw = 0;
  ::wait4(pid, &raw, 0, &usage);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return usage.ru_maxrss;
}

// A 256 MiB member streams from the archive as a loose file does: a window at a time.
TEST(LargeReleaseBundle, StreamsAMemberOf256MiBInFlatMemory) {
  constexpr std::size_t kPayload = std::size_t{256} << 20;
  TempDir dir;
  const std::string fw = dir.file("Q8_bigRe.hdr");
  {
    format::DownloadHeader header;
    header.port = static_cast<std::uint8_t>(format::DownloadPort::Usb);
    header.flashKind = static_cast<std::uint8_t>(format::FlashKind::SerialFlash);
    header.startAddress = 0;
    header.size = static_cast<std::int32_t>(kPayload);
    header.blockCount = header.size / format::blockSize(format::DownloadPort::Usb);
    const format::HeaderArea area = format::serialize(header);
    std::ofstream out(fw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(area.data()), static_cast<std::streamsize>(area.size()));
    std::vector<char> piece(1 << 20);
    for (std::size_t at = 0; at < kPayload; at += piece.size()) {
      for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((at + i) * 2654435761u >> 13);
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
  }
  const std::string path = dir.file("big.zip");
  ASSERT_EQ(runProgram(kVantor + " bundle create --label Big --fw " + fw + " -o " + path, dir.path().string()).status, 0);
  std::filesystem::remove(fw);

  Bench bench(Bench::Road::Sim, 1);
  int status = -1;
  const long peak = peakKiB(bench.vantor("download --bundle " + path), status);
  EXPECT_EQ(status, 0);
  const std::vector<SimTransfer> transfers = settled(*bench.sims[0]);
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].payloadLength, kPayload);
  EXPECT_LE(peak, 16 * 1024) << "peak resident set in KiB";
}

}  // namespace
}  // namespace vantor::test
