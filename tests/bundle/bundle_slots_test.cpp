// The download engine reading its slots from a checked bundle: the device receives each member
// as the engine sends a loose file, whatever the window it reads through; a bundle that changed
// after its check is not sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bundle/bundle_reader.h"
#include "bundle/bundle_slots.h"
#include "bundle/bundle_writer.h"
#include "download/download_engine.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/download/fakes.h"

namespace vantor::bundle::testing {
namespace {

using download::SlotOutcome;
using format::DownloadPort;
using format::FlashKind;

class BundleSlotsTest : public ::testing::Test {
 protected:
  BundleSlotsTest() {
    request.label = "Release 7";
    request.output = dir.file("release.zip");
    request.files[0] = writeDownloadFile(dir.file("fw.hdr"), {DownloadPort::Usb, FlashKind::EFlash, 0x1000, 9 * 1024, 1});
    request.files[3] = writeDownloadFile(dir.file("font.hdr"), {DownloadPort::Usb, FlashKind::NandFlash, 16, 640, 2});
    const common::FileError error = createBundle(request);
    EXPECT_FALSE(error.failed()) << error.message();
  }

  // Runs the engine over the bundle's slots, reading through a window of `window` bytes.
  download::DownloadResult run(const std::shared_ptr<const Bundle>& bundle, std::size_t window) {
    BundleSlots slots(bundle);
    const auto names = slotNames(*bundle);
    for (int s = 0; s < download::kSlotCount; ++s) panel.paths[s] = names[static_cast<std::size_t>(s)];
    download::DownloadEngine engine(panel, transport);
    engine.setSlotSource(&slots);
    engine.setWindowSize(window);
    return engine.run();
  }

  test::TempDir dir;
  BundleRequest request;
  test::Transcript log;
  test::RecordingPanel panel{log};
  test::FakeTransport transport{log};
};

TEST_F(BundleSlotsTest, TheDeviceReceivesEachMemberAsALooseFileIsSent) {
  const std::shared_ptr<const Bundle> bundle = openBundle(request.output);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(slotNames(*bundle)[0], request.output + ":fw.hdr");
  EXPECT_EQ(slotNames(*bundle)[1], "");
  // Windows that end inside the header area, inside a chunk, or hold the whole file: the reader
  // hashes the bytes the engine skips and those it reads again.
  for (const std::size_t window : {std::size_t{2048}, std::size_t{3000}, download::StreamedFile::kWindow}) {
    SCOPED_TRACE(window);
    transport.delivered.clear();
    transport.sizes.clear();
    const download::DownloadResult result = run(bundle, window);
    EXPECT_EQ(result.slots[0], SlotOutcome::Sent);
    EXPECT_EQ(result.slots[1], SlotOutcome::Unused);
    EXPECT_EQ(result.slots[3], SlotOutcome::Sent);
    ASSERT_EQ(transport.delivered.size(), 2u);
    for (const auto& [transfer, slot] : {std::pair{0, 0}, std::pair{1, 3}}) {
      const test::Bytes file = test::readBytes(request.files[static_cast<std::size_t>(slot)]);
      test::Bytes expected(file.begin(), file.begin() + format::kPreambleSize);
      expected.insert(expected.end(), file.begin() + format::kHeaderAreaSize, file.end());
      EXPECT_EQ(transport.delivered[static_cast<std::size_t>(transfer)], expected) << "slot " << slot;
    }
  }
  // The engine's lines, as for loose files.
  EXPECT_NE(std::find(log.begin(), log.end(), "line -> start address: 0x00001000"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "line -> start address: 0x00002000"), log.end());
}

TEST_F(BundleSlotsTest, ABundleThatChangedAfterItsCheckIsNotSent) {
  const std::shared_ptr<const Bundle> bundle = openBundle(request.output);
  ASSERT_NE(bundle, nullptr);
  std::filesystem::last_write_time(request.output, std::filesystem::last_write_time(request.output) + std::chrono::seconds(5));
  const download::DownloadResult result = run(bundle, download::StreamedFile::kWindow);
  for (const int slot : {0, 3}) {
    EXPECT_EQ(result.slots[static_cast<std::size_t>(slot)], SlotOutcome::NotOpened);
    EXPECT_EQ(result.reports[static_cast<std::size_t>(slot)].reason, "the bundle changed after it was checked");
  }
  EXPECT_TRUE(transport.delivered.empty()) << "no pipe opened";
}

// A bundle cut short while its slot streams: the slot's line says what the device holds, as
// every failure after the first chunk does, not that nothing was sent.
TEST_F(BundleSlotsTest, ABundleCutShortWhileItsSlotStreamsSaysWhatTheDeviceHolds) {
  const std::shared_ptr<const Bundle> bundle = openBundle(request.output);
  ASSERT_NE(bundle, nullptr);
  transport.policy = [&](int index, std::size_t) {
    // After the preamble and two chunks of the F/W member: the archive loses its second half.
    if (index == 3) std::filesystem::resize_file(request.output, std::filesystem::file_size(request.output) / 2);
    return true;
  };
  const download::DownloadResult result = run(bundle, 2048);
  ASSERT_EQ(transport.delivered.size(), 1u) << "the later slot is not sent from a spoilt bundle";
  const long long held = static_cast<long long>(transport.delivered[0].size()) - 20;
  ASSERT_GT(held, 0);
  const download::SlotReport& fw = result.reports[0];
  EXPECT_TRUE(download::isFailure(fw.outcome));
  EXPECT_EQ(fw.sent, held);
  EXPECT_THAT(download::slotResultLine(0, fw, "fw.hdr"),
              ::testing::StartsWith("F/W: stopped at " + std::to_string(held * 100 / (9 * 1024)) + " % (" +
                                    std::to_string(held) + " of 9216 bytes of fw.hdr sent), "));
}

}  // namespace
}  // namespace vantor::bundle::testing
