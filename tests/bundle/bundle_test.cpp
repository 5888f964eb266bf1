// Writing a release bundle and reading it back: every file byte for byte, the manifest as the
// files are, an archive that unzip takes as stored members; inputs refused by name with nothing
// written; a full disk or a stop at any point leaving the output as it was; readers in
// several threads at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "bundle/bundle_extract.h"
#include "bundle/bundle_reader.h"
#include "bundle/bundle_writer.h"
#include "common/output_fault.h"
#include "common/sha256.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/install/run_program.h"
#include "tests/support/temp_dir.h"

namespace vantor::bundle::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using format::DownloadPort;
using format::FlashKind;

// Index 0 is the F/W slot and index 1 the GPS DB slot, as the refusal texts below name them. Each
// name is also the member name the file takes in the bundle.
constexpr std::array<const char*, 4> kNames = {"fw.hdr", "db.hdr", "voice.hdr", "font.hdr"};
// One file per slot, each with another port, flash kind and start address.
const std::array<DownloadFileRecipe, 4> kRecipes = {{
    {DownloadPort::Usb, FlashKind::EFlash, 0x1000, 8192, 1},
    {DownloadPort::Uart, FlashKind::SerialFlash, 0x20000, 3072, 2},
    {DownloadPort::Usb, FlashKind::NandFlash, 0x100, 4160, 3},
    {DownloadPort::Usb, FlashKind::SerialFlash, 0x300000, 640, 4},
}};

// Reads a member from start to end in pieces of `piece` bytes, always asking at the offset equal
// to the count read so far, so each call continues where the last stopped. A return of zero ends
// the read. A negative return is reported as a test failure with the reader's problem, and the
// bytes gathered so far are returned.
std::vector<std::uint8_t> readMember(MemberReader& reader, std::size_t piece) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    const long long n = reader.readAt(bytes.size(), buffer.data(), buffer.size());
    if (n <= 0) {
      EXPECT_EQ(n, 0) << reader.problem();
      return bytes;
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
}

// Writes the four download files into a fresh temporary folder before each test. out_ names the
// bundle in that same folder, so expectOnlyInputs can tell whether anything beyond the inputs was
// left there.
class BundleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kNames.size(); ++i) writeDownloadFile(file(i), kRecipes[i]);
  }
  std::string file(std::size_t slot) const { return dir_ / kNames[slot]; }
  BundleRequest everySlot() const {
    BundleRequest request;
    for (std::size_t i = 0; i < kNames.size(); ++i) request.files[i] = file(i);
    request.label = "Q8-NV 4.2 EU";
    request.output = out_;
    return request;
  }
  // The expected names are sorted before being compared with the folder's listing. Any temporary,
  // partial bundle or leftover subfolder makes the comparison fail.
  void expectOnlyInputs(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> expected(kNames.begin(), kNames.end());
    expected.insert(expected.end(), extra.begin(), extra.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir_.entries(), expected) << "a partial bundle or a temporary was left";
  }

  test::TempDir dir_;
  std::string out_ = dir_ / "release.zip";
};

TEST_F(BundleFiles, RoundTripKeepsEveryFileByteForByteWithItsManifest) {
  WrittenBundle written;
  // No progress callback. written receives the digest of the archive as it was written, which is
  // compared below with the digest the reader computes.
  const common::FileError error = createBundle(everySlot(), {}, &written);
  ASSERT_FALSE(error.failed()) << error.message();

  BundleCheck check;
  const auto bundle = openBundle(out_, &check);
  ASSERT_NE(bundle, nullptr) << check.failure().message();
  EXPECT_EQ(bundle->label(), "Q8-NV 4.2 EU");
  // created must be a UTC time stamp to the second, ending in Z.
  EXPECT_THAT(bundle->manifest().created, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));
  EXPECT_EQ(bundle->manifest().formatVersion, 1);
  // The bundle's digest is the SHA-256 of the whole archive file as it lies on disk.
  EXPECT_EQ(bundle->sha256(), common::Sha256::hex(test::readBytes(out_).data(), test::readBytes(out_).size()));
  EXPECT_EQ(written.sha256, bundle->sha256());
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(kNames[static_cast<std::size_t>(slot)]);
    const test::Bytes input = test::readBytes(file(static_cast<std::size_t>(slot)));
    const DownloadFileRecipe& recipe = kRecipes[static_cast<std::size_t>(slot)];
    const ManifestSlot* entry = bundle->slot(slot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->file, kNames[static_cast<std::size_t>(slot)]);
    EXPECT_EQ(entry->size, input.size());
    EXPECT_EQ(entry->sha256, common::Sha256::hex(input.data(), input.size()));
    EXPECT_EQ(entry->port, static_cast<std::uint8_t>(recipe.port));
    EXPECT_EQ(entry->flashKind, static_cast<std::uint8_t>(recipe.flash));
    EXPECT_EQ(entry->startAddress, recipe.startAddress);
    EXPECT_EQ(bundle->header(slot).startAddress, recipe.startAddress);
    // The parsed header's size field holds the payload length from the recipe, not the length of
    // the whole file.
    EXPECT_EQ(bundle->header(slot).size, static_cast<std::int32_t>(recipe.payload));

    std::string problem;
    const auto reader = bundle->openMember(slot, &problem);
    ASSERT_NE(reader, nullptr) << problem;
    // Reading the member whole in 1000-byte pieces must give back the input file exactly.
    EXPECT_EQ(readMember(*reader, 1000), input);
    // Back to the preamble and on to the payload, as a download reads it.
    std::uint8_t piece[20];
    // readAt takes any offset in any order, so going back to 0 after the end has been reached must
    // work.
    ASSERT_EQ(reader->readAt(0, piece, sizeof piece), 20);
    EXPECT_TRUE(std::equal(piece, piece + 20, input.begin()));
    ASSERT_EQ(reader->readAt(1024, piece, sizeof piece), 20);
    EXPECT_TRUE(std::equal(piece, piece + 20, input.begin() + 1024));
    // A 20-byte read that starts 5 bytes before the end returns only the 5 bytes that remain.
    EXPECT_EQ(reader->readAt(input.size() - 5, piece, sizeof piece), 5);
  }
  EXPECT_TRUE(bundle->unchanged());
  expectOnlyInputs({"release.zip"});

  // Another tool takes it as a plain zip archive of stored members.
  const test::ProgramRun list = test::runProgram("unzip -v '" + out_ + "'", dir_.path().string() + "/..");
  ASSERT_EQ(list.status, 0) << list.err;
  for (const std::string name : {"manifest.json", "fw.hdr", "db.hdr", "voice.hdr", "font.hdr"}) {
    EXPECT_THAT(list.out, MatchesRegex("(.|\n)*Stored[^\n]*  " + name + "\n(.|\n)*")) << name;
  }
  // unzip -tq checks the CRC of every member; a status of 0 means all of them passed.
  const test::ProgramRun tested = test::runProgram("unzip -tq '" + out_ + "'", dir_.path().string() + "/..");
  EXPECT_EQ(tested.status, 0) << tested.out;

  // A bundle that changes on disk after its check says so.
  std::ofstream(out_, std::ios::app) << 'x';
  EXPECT_FALSE(bundle->unchanged());
}

TEST_F(BundleFiles, AnySubsetOfSlotsMakesABundle) {
  BundleRequest request;
  // Only slot 2 is filled, so the manifest lists one slot and every other slot reads as absent.
  request.files[2] = file(2);
  request.label = "voice only";
  request.output = out_;
  ASSERT_FALSE(createBundle(request).failed());
  const auto bundle = openBundle(out_);
  ASSERT_NE(bundle, nullptr);
  ASSERT_EQ(bundle->manifest().slots.size(), 1u);
  EXPECT_EQ(bundle->slot(2)->file, "voice.hdr");
  EXPECT_EQ(bundle->slot(0), nullptr);
  std::string problem;
  EXPECT_EQ(bundle->openMember(0, &problem), nullptr);
  EXPECT_EQ(problem, "the bundle carries no F/W file");
}

TEST_F(BundleFiles, InputsThatCannotGoIntoABundleAreRefusedByNameWithNothingWritten) {
  struct Case {
    const char* what;
    std::function<void(BundleRequest&)> prepare;
    std::string path;  // the file the failure names; "" for the output
    const char* reason;
  };
  const std::string sub = dir_ / "sub";
  // Each case starts from fresh inputs and everySlot(), changes one thing, and expects the failure
  // to name a path and give a reason. The output's bytes and the folder's contents must stay as
  // they were.
  const std::vector<Case> cases = {
      {"not a download file",
       [&](BundleRequest&) { test::writeBytes(file(0), test::Bytes(2048, 'A')); }, file(0),
       "it is no sound download file: at offset 0: byte 0 is 0x41, not '$'"},
      {"shorter than a record", [&](BundleRequest&) { test::writeBytes(file(1), {'$', 1, 2}); },
       file(1), "a header record needs 15"},
      {"size field against payload",
       [&](BundleRequest&) {
         test::Bytes bytes = test::readBytes(file(0));
         // Cutting 64 bytes from the end leaves the size field at 8192 while the payload on disk
         // stops after 8128.
         bytes.resize(bytes.size() - 64);
         test::writeBytes(file(0), bytes);
       },
       file(0), "the size field says 8192 bytes, but the payload on disk ends after 8128"},
      {"missing", [&](BundleRequest& r) { r.files[3] = dir_ / "gone.hdr"; }, dir_ / "gone.hdr",
       "No such file or directory"},
      {"a folder", [&](BundleRequest& r) { r.files[3] = dir_.path().string(); }, dir_.path().string(),
       "it is a folder"},
      {"the output is an input", [&](BundleRequest& r) { r.output = file(1); }, file(1),
       "it is the GPS DB slot's file; the bundle would replace it"},
      {"two files of one name",
       [&](BundleRequest& r) {
         // A second file named fw.hdr, in another folder, takes the same member name as slot 0's
         // file.
         test::writeBytes(sub + "/fw.hdr", test::readBytes(file(1)));
         r.files[1] = sub + "/fw.hdr";
       },
       sub + "/fw.hdr", "its name is that of the F/W slot's file"},
      {"named as the manifest",
       [&](BundleRequest& r) {
         test::writeBytes(sub + "/manifest.json", test::readBytes(file(1)));
         r.files[1] = sub + "/manifest.json";
       },
       sub + "/manifest.json", "its name is that of the bundle's own manifest.json"},
      {"a label of two lines", [&](BundleRequest& r) { r.label = "4.2\nEU"; }, "",
       "the label is not one line of text"},
      {"no slot", [&](BundleRequest& r) { r.files = {}; }, "", "no file to bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp rewrites the inputs, which undoes any damage the previous case did to file(0) or
    // file(1).
    SetUp();  // fresh inputs
    std::filesystem::remove_all(sub);
    BundleRequest request = everySlot();
    c.prepare(request);
    // The output's bytes are read before the attempt and compared after it. In the case where the
    // output is file(1), that input must survive untouched.
    const test::Bytes before = test::readBytes(request.output);
    const common::FileError error = createBundle(request);
    ASSERT_TRUE(error.failed());
    // An empty path in a case means the failure must name the output.
    EXPECT_EQ(error.path, c.path.empty() ? out_ : c.path);
    EXPECT_THAT(error.reason(), HasSubstr(c.reason));
    EXPECT_EQ(test::readBytes(request.output), before);
    std::filesystem::remove_all(sub);
    expectOnlyInputs();
  }
}

TEST_F(BundleFiles, AFullDiskAtAnyPointLeavesTheOutputAsItWas) {
  std::uint64_t total = 0;
  {
    // This fault object only counts bytes, so the run succeeds and tells how many bytes a whole
    // createBundle writes.
    const common::ScopedWriteFault counting;
    ASSERT_FALSE(createBundle(everySlot()).failed());
    total = counting.bytesWritten();
  }
  const test::Bytes old = {'o', 'l', 'd'};
  // The write then fails at the first byte, at byte 30, halfway through and at the very last byte.
  for (const std::uint64_t failAt : {std::uint64_t{0}, std::uint64_t{30}, total / 2, total - 1}) {
    SCOPED_TRACE(failAt);
    // A three-byte old file is put at the output path before each run; every failed write must
    // leave it unchanged.
    test::writeBytes(out_, old);
    const common::ScopedWriteFault fault(failAt);
    const common::FileError error = createBundle(everySlot());
    ASSERT_TRUE(error.failed());
    EXPECT_TRUE(fault.triggered());
    EXPECT_EQ(error.path, out_);
    // The fault makes writes fail as a full disk does, so the reason carries the system's text for
    // that error.
    EXPECT_THAT(error.reason(), HasSubstr("No space left on device"));
    EXPECT_EQ(test::readBytes(out_), old);
    expectOnlyInputs({"release.zip"});
  }
}

// An extraction onto a disk that fills up at any point is whole or absent: no member, no
// manifest and no temporary appears, and a file of the same name that was there stays as it was.
TEST_F(BundleFiles, AnExtractionCutShortByAFullDiskLeavesTheFolderAsItWas) {
  ASSERT_FALSE(createBundle(everySlot()).failed());
  BundleCheck check;
  const auto bundle = openBundle(out_, &check);
  ASSERT_NE(bundle, nullptr) << check.failure().message();
  const std::string folder = dir_ / "unpacked";
  std::uint64_t total = 0;
  {
    test::TempDir whole;
    const common::ScopedWriteFault counting;
    // A whole extraction into a separate folder measures the bytes written, so that the last fault
    // point falls inside the manifest.
    ASSERT_FALSE(extractBundle(*bundle, whole.path().string()).failed());
    total = counting.bytesWritten();
  }
  const test::Bytes old = {'o', 'l', 'd'};
  // At the first byte, inside the first and the second member, in the manifest (written last).
  for (const std::uint64_t failAt : {std::uint64_t{0}, std::uint64_t{5000}, std::uint64_t{11000}, total - 1}) {
    SCOPED_TRACE(failAt);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    // A db.hdr already in the folder must keep its old bytes, so a failed extraction may not
    // replace an existing file partway through.
    test::writeBytes(folder + "/db.hdr", old);
    std::vector<std::string> written;
    const common::ScopedWriteFault fault(failAt);
    const common::FileError error = extractBundle(*bundle, folder, {}, &written);
    ASSERT_TRUE(error.failed());
    EXPECT_TRUE(fault.triggered());
    EXPECT_THAT(error.reason(), HasSubstr("No space left on device"));
    // written lists the files the extraction reports as put in place; after a failure it must be
    // empty.
    EXPECT_TRUE(written.empty());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"db.hdr"}) << "a member, the manifest or a temporary was left";
    EXPECT_EQ(test::readBytes(folder + "/db.hdr"), old);
  }
}

TEST_F(BundleFiles, AStopInAnyPhaseWritesNothing) {
  // The job reads the files for their digests, into the archive, then checks what it wrote.
  for (const double phase : {0.1, 0.4, 0.6, 0.9}) {
    SCOPED_TRACE(phase);
    bool stopped = false;
    const common::FileError error = createBundle(everySlot(), [&](const std::string&, std::uint64_t done, std::uint64_t total) {
      EXPECT_LE(done, total);
      // Once done reaches the given share of total, stopped stays true, so this call and every
      // later one ask for a stop.
      stopped = stopped || static_cast<double>(done) >= phase * static_cast<double>(total);
      // Returning false asks createBundle to stop.
      return !stopped;
    });
    ASSERT_TRUE(error.failed());
    EXPECT_THAT(error.reason(), HasSubstr("stopped"));
    // A stop leaves neither a bundle nor a temporary in the folder.
    expectOnlyInputs();
  }
}

// Eight threads share one opened bundle. Each opens its own reader for slot i mod 4 and reads in
// pieces of 97 to 104 bytes, so the threads read at offsets that differ.
TEST_F(BundleFiles, ReadersInSeveralThreadsShareOneBundle) {
  ASSERT_FALSE(createBundle(everySlot()).failed());
  const auto bundle = openBundle(out_);
  ASSERT_NE(bundle, nullptr);
  std::array<std::vector<std::uint8_t>, 8> read;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < read.size(); ++i) {
    threads.emplace_back([&, i] {
      const auto reader = bundle->openMember(static_cast<int>(i % 4));
      // A null reader leaves read[i] empty, which then fails the comparison below.
      if (reader) read[i] = readMember(*reader, 97 + i);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], test::readBytes(file(i % 4))) << i;
}

// A manifest of 1 MiB whole is read; one byte more is refused (among the bad bundles).
TEST(BundleManifest, OneOfExactlyTheLimitIsRead) {
  test::TempDir dir;
  const std::string path = dir / "limit.zip";
  // manifest_at_limit is not among badBundles and goes straight to the script, which here makes a
  // bundle the reader must accept.
  makeBadBundle("manifest_at_limit", dir.path(), path);
  BundleCheck check;
  const auto bundle = openBundle(path, &check);
  ASSERT_NE(bundle, nullptr) << check.failure().reason();
  EXPECT_EQ(bundle->manifest().label, "Test 1");
}

}  // namespace
}  // namespace vantor::bundle::testing
