// What the image job leaves on disk when it does not end well, the pictures it refuses before
// writing, and the names the C source table would not compile with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "common/output_fault.h"
#include "image_test_support.h"
#include "imagegen/convert_images_job.h"

namespace ig = vantor::imagegen;
namespace fs = std::filesystem;
using namespace imagegen_test;
using vantor::test::entriesOf;

namespace {

class ImageJobFiles : public ::testing::Test {
 protected:
  std::string add(const std::string& name, int w, int h, int seed) {
    const std::string path = dir.file(name);
    writeBmp24(path, w, h, [seed](int x, int y) { return exact565((x / 3 + y + seed) % 40); });
    panel.in.pictures.push_back(path);
    return path;
  }
  TempDir dir;
  RecordingPanel panel;
};

}  // namespace

// Interrupted at each step of its writing (the write reaching byte N fails, as on a full
// disk): records, package or table, the job fails naming the file and the reason, an earlier
// package and table stay as they were, no record file is kept and no temporary is left.
TEST_F(ImageJobFiles, AWriteFailingAtAnyByteLeavesTheEarlierPackage) {
  add("a.bmp", 30, 20, 1);
  add("b.bmp", 17, 9, 2);
  add("c.bmp", 40, 3, 3);
  panel.in.outputFile = dir.file("Image.hdr");
  panel.in.tempFileClean = false;
  const std::vector<std::uint8_t> oldPackage = {'o', 'l', 'd'};
  const std::vector<std::uint8_t> oldTable = {'o', 'l', 'd', 'h'};
  const auto reset = [&] {
    writeBytes(dir.file("Image.hdr"), oldPackage);
    writeBytes(dir.file("Image.h"), oldTable);
  };
  reset();
  std::uint64_t total = 0;
  {
    RecordingPanel counted;
    counted.in = panel.in;
    const vantor::common::ScopedWriteFault counting;
    ASSERT_EQ(ig::ConvertImagesThread(counted), 1);
    total = counting.bytesWritten();
  }
  for (const char* record : {"a.bin", "b.bin", "c.bin"}) fs::remove(dir.file(record));
  const std::vector<std::string> before = {"Image.h", "Image.hdr", "a.bmp", "b.bmp", "c.bmp"};
  for (std::uint64_t n = 0; n < total; n += n % 50 < 2 ? 1 : 23) {
    SCOPED_TRACE(n);
    reset();
    RecordingPanel p;
    p.in = panel.in;
    const vantor::common::ScopedWriteFault fault(n);
    EXPECT_EQ(ig::ConvertImagesThread(p), 0);
    ASSERT_EQ(p.messages.size(), 1u);
    const std::string& text = p.messages[0].second;
    EXPECT_NE(text.find("\": No space left on device"), std::string::npos) << text;
    EXPECT_NE(text.find("Could not write \"" + dir.path().string() + "/"), std::string::npos) << text;
    EXPECT_EQ(readBytes(dir.file("Image.hdr")), oldPackage);
    EXPECT_EQ(readBytes(dir.file("Image.h")), oldTable);
    EXPECT_EQ(entriesOf(dir.path()), before);
  }
}

// Outputs that would overwrite a picture or each other, and pictures that are no regular
// files, are refused by name before anything is written.
TEST_F(ImageJobFiles, OutputsThatAreInputsOrEachOtherAndPicturesThatAreNoFilesAreRefused) {
  const std::string good = add("good.bmp", 4, 4, 1);
  const std::string good2 = add("good2.bmp", 4, 4, 2);
  const auto picture = readBytes(good2);
  fs::create_symlink(good, dir.path() / "link.hdr");
  const struct {
    std::string output;
    std::string message;
  } cases[] = {
      {good2, "The image data file \"" + good2 + "\" would overwrite the picture \"" + good2 + "\"."},
      {dir.file("pkg.h"), "The image data file \"" + dir.file("pkg.h") + "\" and the C source table \"" +
                              dir.file("pkg.h") + "\" are the same file; one would overwrite the other."},
      {dir.file("link.hdr"), "The image data file \"" + dir.file("link.hdr") + "\" would overwrite the picture \"" +
                                 good + "\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    RecordingPanel p;
    p.in = panel.in;
    p.in.outputFile = c.output;
    EXPECT_EQ(ig::ConvertImagesThread(p), 0);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].second, c.message + "\nNothing was written.");
  }
  EXPECT_EQ(readBytes(good2), picture);

  ASSERT_EQ(::mkfifo(dir.file("pipe.bmp").c_str(), 0644), 0);
  RecordingPanel p;
  p.in.outputFile = dir.file("Image.hdr");
  p.in.pictures = {good, dir.file("pipe.bmp")};
  EXPECT_EQ(ig::ConvertImagesThread(p), 0);
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].second,
            "Image file could not be opened: " + dir.file("pipe.bmp") + ": it is a named pipe (FIFO), not a regular file");
  EXPECT_TRUE(p.pictures.empty());
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"good.bmp", "good2.bmp", "link.hdr", "pipe.bmp"}));
}

// A picture QImage cannot decode completely is refused by name before anything is written; the
// pictures before it leave no record behind.
TEST_F(ImageJobFiles, AnIncompletePictureIsRefusedByName) {
  add("first.bmp", 8, 8, 1);
  const auto full = bmp24(64, 48, [](int x, int y) { return exact565(x + y); });
  writeBytes(dir.file("cut.bmp"), std::vector<std::uint8_t>(full.begin(), full.begin() + 100));
  panel.in.pictures.push_back(dir.file("cut.bmp"));
  panel.in.outputFile = dir.file("Image.hdr");
  EXPECT_EQ(ig::ConvertImagesThread(panel), 0);
  ASSERT_EQ(panel.messages.size(), 1u);
  EXPECT_EQ(panel.messages[0].second,
            "Image file is not a complete BMP picture: " + dir.file("cut.bmp") +
                "\nThe file ends before its picture data does (it is cut short, or its run-length data stops "
                "before the last row).\nNothing was written.");
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"cut.bmp", "first.bmp"}));
}

// Serial addresses are bytes in 3-byte fields: a package that would pass 0xFFFFFF is refused
// before the package is written, naming the first picture that does not fit.
TEST_F(ImageJobFiles, AddressesPastThreeBytesAreRefused) {
  add("a.bmp", 4, 4, 1);
  add("b.bmp", 4, 4, 2);
  panel.in.outputFile = dir.file("Image.hdr");
  panel.in.address = "FFFFF0";
  EXPECT_EQ(ig::ConvertImagesThread(panel), 0);
  ASSERT_EQ(panel.messages.size(), 1u);
  EXPECT_EQ(panel.messages[0].second.rfind("The image data package does not fit the device's 3-byte addresses: " +
                                               dir.file("a.bmp") + " (picture 1 of 2) would end at address 0x",
                                           0),
            0u)
      << panel.messages[0].second;
  EXPECT_NE(panel.messages[0].second.find(", past the limit 0xffffff.\nNothing was written."), std::string::npos);
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

// Names that are no C identifiers, and the same name twice, are a warning; the job goes on.
TEST_F(ImageJobFiles, NamesTheTableWouldNotCompileWithAreAWarning) {
  add("1st.bmp", 2, 2, 1);
  add("logo.bmp", 2, 2, 2);
  const std::string again = panel.in.pictures.back();
  panel.in.pictures.push_back(again);
  panel.in.outputFile = dir.file("Image.hdr");
  ASSERT_EQ(ig::ConvertImagesThread(panel), 1);
  ASSERT_EQ(panel.messages.size(), 2u);
  EXPECT_EQ(panel.messages[0].first, ig::MessageKind::Warning);
  EXPECT_EQ(panel.messages[0].second,
            "Warning: the C source table will not compile as it is:\n\"1ST\" (" + dir.file("1st.bmp") +
                ") is not a valid C name.\n\"LOGO\" names both " + again + " and " + again +
                ".\nRename the pictures (letters, digits and '_', not starting with a digit) to make it compile.");
  EXPECT_EQ(panel.messages[1].first, ig::MessageKind::Info);
}
