/*
 * Runs ConvertImagesThread against a RecordingPanel and checks what it writes and reports: package
 * bytes for each port, flash kind and address, the C source table text, progress and preview calls
 * in order, record files kept or removed, and refusals of pictures, settings and output names. The
 * fixture points the output at Image.hdr in a temporary folder, sets display speed 250 and adds
 * 24-bit BMPs to the panel's inputs. Each test then runs the job, which returns 1 on success and 0
 * otherwise, and inspects both the folder and the calls the panel recorded.
 */
#include "imagegen/convert_images_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image_test_support.h"
#include "imagegen/image_file_names.h"
#include "imagegen/image_record.h"
#include "imagegen/record_preview.h"

namespace ig = vantor::imagegen;
namespace fs = std::filesystem;
using namespace imagegen_test;

namespace {

// Record of one white pixel: width 1, height 1, a run count of 1 in two big-endian bytes, then one
// run of length 1 and value 0xFFFF.
const std::vector<std::uint8_t> kWhiteRecord = {1, 1, 0, 1, 1, 0xFF, 0xFF};

// Expected 1024-byte package header: '$', the port byte and the flash kind byte, then address,
// size and block count as 4-byte little-endian fields at offsets 3, 7 and 11, with every other
// byte zero.
std::vector<std::uint8_t> headerRecord(std::uint8_t port, std::uint8_t kind, std::uint32_t address,
                                       std::uint32_t size, std::uint32_t blocks) {
  std::vector<std::uint8_t> h(1024, 0);
  h[0] = '$';
  h[1] = port;
  h[2] = kind;
  for (int i = 0; i < 4; ++i) {
    h[3 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    h[7 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    h[11 + i] = static_cast<std::uint8_t>(blocks >> (8 * i));
  }
  return h;
}

// Joins the parts in the order given, so a whole expected file can be written as header, table,
// record and padding.
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class ImageJob : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.in.outputFile = dir.file("Image.hdr");
    panel.in.displaySpeed = "250";
  }
  std::string addWhitePixel(const std::string& name) {
    const std::string path = dir.file(name);
    writeBmp24(path, 1, 1, [](int, int) { return Colour{255, 255, 255}; });
    panel.in.pictures.push_back(path);
    return path;
  }
  // Pictures enter the package in the order they are added.
  std::string addPicture(const std::string& name, int w, int h, const PixelFn& fn, bool topDown = false) {
    const std::string path = dir.file(name);
    writeBmp24(path, w, h, fn, topDown);
    panel.in.pictures.push_back(path);
    return path;
  }
  // Runs the job on the fixture's own panel, so whatever a test set on panel.in beforehand
  // applies.
  int run() { return ig::ConvertImagesThread(panel); }

  TempDir dir;
  RecordingPanel panel;
};

}  // namespace

// Serial over USB at address 0 gives size 64: the 6 table bytes and 7 record bytes are padded with
// 51 zeros. Over UART the size is 1024, with 13 + 1011 bytes. NAND at 0x1000 stores address 8,
// size 512 and blocks 8, with no padding.
TEST_F(ImageJob, SingleRecordPackagesForEachFlashAndPort) {
  const struct {
    const char* address;
    bool nand, uart;
    std::vector<std::uint8_t> file;
    const char* posLine;
  } cases[] = {
      {"0", false, false,
       concat({headerRecord(1, 2, 0, 64, 1), {0, 1, 0, 0, 6, 0}, kWhiteRecord, std::vector<std::uint8_t>(51, 0)}),
       "\t/*  0*/ 0x00, 0x00, 0x06\r\n"},
      {"1000", true, false, concat({headerRecord(1, 3, 8, 512, 8), {0, 1, 0, 0, 8, 0}, kWhiteRecord}),
       "\t/*  0*/ 0x00, 0x00, 0x08\r\n"},
      {"0", false, true,
       concat({headerRecord(0, 2, 0, 1024, 1), {0, 1, 0, 0, 6, 0}, kWhiteRecord, std::vector<std::uint8_t>(1011, 0)}),
       "\t/*  0*/ 0x00, 0x00, 0x06\r\n"},
  };
  addWhitePixel("white.bmp");
  // Every case reuses white.bmp and overwrites Image.hdr and Image.h from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + (c.nand ? " NAND" : " Serial") + (c.uart ? " UART" : " USB"));
    panel.in.address = c.address;
    panel.in.nand = c.nand;
    panel.in.uart = c.uart;
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(readBytes(dir.file("Image.hdr")), c.file);
    const auto table = readBytes(dir.file("Image.h"));
    const std::string text(table.begin(), table.end());
    // The table uses CRLF line ends, and the enum name is the picture's file name upper-cased
    // without its extension.
    EXPECT_NE(text.find("enum {\r\n\tWHITE\r\n};\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.posLine), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "};\r\n");
  }
}

TEST_F(ImageJob, ReportsProgressOkStateAndPreviewPointsInOrder) {
  const PixelFn stripes = [](int x, int) { return exact565(x / 2); };
  addPicture("a.bmp", 7, 5, stripes);
  addPicture("b.bmp", 255, 3, [](int x, int y) { return exact565(x + y); });
  addPicture("c.bmp", 1, 1, stripes);
  ASSERT_EQ(run(), 1);

  // Progress starts at 0, climbs in steps of 15 over the three pictures read, and ends at 100; the
  // whole list is compared, so any change in how a pass reports progress shows up here.
  EXPECT_EQ(panel.progress, (std::vector<int>{0, 15, 30, 45, 46, 48, 50, 51, 53, 55, 56, 58, 60, 71, 83, 100}));
  // Ok is disabled when the job starts and enabled again when it ends well.
  EXPECT_EQ(panel.okStates, (std::vector<bool>{false, true}));
  ASSERT_EQ(panel.messages.size(), 1u);
  EXPECT_EQ(panel.messages[0].first, ig::MessageKind::Info);
  EXPECT_EQ(panel.messages[0].second,
            "Finish up converting!!\n\n3 file(s) has been converted to \"" + panel.in.outputFile + "\"" +
                "\n\nImage data file: " + panel.in.outputFile + "\nC source table: " + dir.file("Image.h"));

  // Each picture is shown while it is read, the preview is cleared, then each record is drawn,
  // left for the display speed and erased.
  ASSERT_EQ(panel.pictures.size(), 4u);
  // Entry 1 is b.bmp shown at its own 255 x 3 size; entry 3 is the null image that clears the
  // preview.
  EXPECT_EQ(panel.pictures[1].size(), QSize(255, 3));
  EXPECT_TRUE(panel.pictures[3].isNull());
  // Each picture read brings a 10 ms wait, and each drawn record a wait of the display speed.
  EXPECT_EQ(panel.waits, (std::vector<int>{10, 10, 10, 250, 250, 250}));
  EXPECT_EQ(panel.erased, (std::vector<std::pair<int, int>>{{7, 5}, {255, 3}, {1, 1}}));

  // The drawn records are those packed, back to back after the table, and they decode to the
  // pictures' colours.
  const auto file = readBytes(panel.in.outputFile);
  // With three pictures, the first record starts at 1024 + 3 * 3 + 3.
  std::size_t at = 1024 + 12;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& record = panel.drawnRecords.at(i);
    ASSERT_LE(at + record.size(), file.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), file.begin() + static_cast<long>(at))) << i;
    at += record.size();
    // The shown picture is converted to RGB32 before comparing, so only pixels are compared, not
    // the stored format.
    const QImage decoded = ig::decodeRecordPicture(record, qRgb(1, 2, 3));
    const QImage shown = panel.pictures[i].convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(decoded, shown) << i;
  }
  // No record file is left ("Temp file clean" on), and no temporary.
  for (const auto& p : panel.in.pictures) EXPECT_FALSE(fs::exists(ig::recordFilePath(p))) << p;
  // entries() lists names sorted, so the two outputs come before the pictures.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Image.h", "Image.hdr", "a.bmp", "b.bmp", "c.bmp"}));
}

// A panel without a preview (the command line) gets the same files and progress; no record is
// read back, drawn or waited on.
TEST_F(ImageJob, WithoutAPreviewTheSameFilesAreMadeAndNothingIsDrawn) {
  addPicture("a.bmp", 7, 5, [](int x, int) { return exact565(x / 2); });
  addPicture("b.bmp", 255, 3, [](int x, int y) { return exact565(x + y); });
  ASSERT_EQ(run(), 1);
  const auto package = readBytes(dir.file("Image.hdr"));
  const auto table = readBytes(dir.file("Image.h"));
  const auto progress = panel.progress;
  // This run with the preview gives the files and progress that the quiet run must match.
  ASSERT_EQ(panel.drawnRecords.size(), 2u);

  RecordingPanel quiet;
  quiet.in = panel.in;
  quiet.preview = false;
  ASSERT_EQ(ig::ConvertImagesThread(quiet), 1);
  EXPECT_EQ(readBytes(dir.file("Image.hdr")), package);
  EXPECT_EQ(readBytes(dir.file("Image.h")), table);
  EXPECT_EQ(quiet.progress, progress);
  EXPECT_TRUE(quiet.drawnRecords.empty());
  EXPECT_TRUE(quiet.erased.empty());
  // Only the 10 ms wait per picture read remains; no display-speed wait happens when nothing is
  // drawn.
  EXPECT_EQ(quiet.waits, (std::vector<int>{10, 10}));
}

TEST_F(ImageJob, KeepsRecordFilesWhenTempFileCleanIsOff) {
  addWhitePixel("white.bmp");
  panel.in.tempFileClean = false;
  ASSERT_EQ(run(), 1);
  // With cleaning off, white.bin beside white.bmp holds exactly the record that was packed.
  EXPECT_EQ(readBytes(dir.file("white.bin")), kWhiteRecord);
}

TEST_F(ImageJob, TopDownPicturesAreReadInTheViewersOrderAtTheirRealHeight) {
  const PixelFn fn = [](int x, int y) { return exact565(y * 3 + x); };
  const std::string up = addPicture("up.bmp", 3, 2, fn);
  const std::string down = addPicture("down.bmp", 3, 2, fn, true);
  panel.in.tempFileClean = false;
  ASSERT_EQ(run(), 1);
  const auto record = readBytes(ig::recordFilePath(down));
  EXPECT_EQ(record, readBytes(ig::recordFilePath(up)));
  // A 3 x 2 picture whose six pixels all differ needs six runs, so 4 + 3 * 6 = 22 bytes.
  ASSERT_EQ(record.size(), 4u + 3 * 6);
  // The height byte is 2 even though the top-down file stores -2.
  EXPECT_EQ(record[1], 2);
  for (int i = 0; i < 6; ++i) {
    const Colour c = exact565(i);
    // Runs follow viewer order, top row first: fn gives y * 3 + x, so run i holds exact565(i),
    // with its value big-endian after the length byte.
    EXPECT_EQ(record[5 + 3 * i] << 8 | record[6 + 3 * i], ig::rgb565(c.r, c.g, c.b)) << i;
  }
}

TEST_F(ImageJob, RefusesWhatARecordCannotHoldOrWhatCannotBeReadAndWritesNoPackage) {
  addWhitePixel("first.bmp");
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string message;
  } cases[] = {
      {"missing.bmp", [](const std::string&) {}, "could not be opened"},
      {"text.bmp", [](const std::string& p) { writeBytes(p, {'h', 'e', 'l', 'l', 'o'}); }, "not a BMP"},
      {"wide.bmp", [](const std::string& p) { writeBmp24(p, 256, 1, [](int, int) { return Colour{0, 0, 0}; }); },
       "256 x 1 pixels"},
      {"high.bmp", [](const std::string& p) { writeBmp24(p, 1, 300, [](int, int) { return Colour{0, 0, 0}; }); },
       "1 x 300 pixels"},
      {"empty.bmp", [](const std::string& p) { writeBmp24(p, 0, 4, [](int, int) { return Colour{0, 0, 0}; }); },
       "not a BMP"},
      {"noise.bmp",
       [](const std::string& p) { writeBmp24(p, 255, 255, [](int x, int y) { return exact565(x + 2 * y); }); },
       "needs 65025 runs"},
  };
  // Each case adds one bad picture after first.bmp. A width of 256 or a height of 300 is refused.
  // A 0-wide file counts as not a BMP. In the 255 x 255 noise picture no two neighbouring pixels
  // match, so each of its 65025 pixels is its own run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPanel p;
    p.in = panel.in;
    const std::string path = dir.file(c.name);
    c.make(path);
    p.in.pictures.push_back(path);
    EXPECT_EQ(ig::ConvertImagesThread(p), 0);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].first, ig::MessageKind::Error);
    EXPECT_NE(p.messages[0].second.find(c.message), std::string::npos) << p.messages[0].second;
    EXPECT_NE(p.messages[0].second.find(path), std::string::npos) << p.messages[0].second;
    EXPECT_FALSE(fs::exists(p.in.outputFile));
    EXPECT_FALSE(fs::exists(dir.file("Image.h")));
    EXPECT_EQ(p.okStates, std::vector<bool>{false});  // stays disabled, as after any failed pass
    // Nothing of the job is left: no record file of the picture before, no temporary.
    EXPECT_FALSE(fs::exists(dir.file("first.bin")));
    EXPECT_EQ(vantor::test::temporariesIn(dir.path()), std::vector<std::string>{});
    // Removing the bad picture lets the next case start with first.bmp alone.
    fs::remove(path);
  }
}

TEST_F(ImageJob, RefusesBadSettingsBeforeWritingAnything) {
  const struct {
    std::vector<std::string> pictures;
    const char* address;
    const char* speed;
    const char* message;
  } cases[] = {
      {{}, "0", "100", "No Image Files"},
      {{"p.bmp"}, "12G", "100", "Address is not a hexadecimal number of 32 bits: \"12G\""},
      {{"p.bmp"}, "", "100", "Address is not a hexadecimal number of 32 bits: \"\""},
      {{"p.bmp"}, "0", "fast", "Display speed is not a number of milliseconds: \"fast\""},
  };
  addWhitePixel("p.bmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RecordingPanel p;
    p.in.outputFile = panel.in.outputFile;
    // The first case passes no pictures, which gives "No Image Files".
    for (const auto& name : c.pictures) p.in.pictures.push_back(dir.file(name));
    p.in.address = c.address;
    p.in.displaySpeed = c.speed;
    EXPECT_EQ(ig::ConvertImagesThread(p), 0);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].second, c.message);
    // Unlike a refused picture, refused settings leave Ok enabled again.
    EXPECT_EQ(p.okStates, (std::vector<bool>{false, true}));
    EXPECT_TRUE(p.pictures.empty());
    EXPECT_FALSE(fs::exists(dir.file("p.bin")));
    EXPECT_FALSE(fs::exists(p.in.outputFile));
  }
}

TEST_F(ImageJob, OutputThatCannotBeCreatedShowsTheTmpFileMessageAndTheReason) {
  addWhitePixel("white.bmp");
  panel.in.outputFile = dir.file("no-such-folder/Image.hdr");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(panel.messages.size(), 1u);
  EXPECT_EQ(panel.messages[0].second, "Tmp File could not be opened !\nCould not create \"" + panel.in.outputFile +
                                          "\": No such file or directory");
  // A folder that does not exist fails at creating the output, and the job still leaves nothing
  // behind.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"white.bmp"});  // no record, no temporary

  // Names that cannot take an output are refused before anything is written: a folder, a
  // device, a kept record file's name taken by a folder.
  const struct {
    std::string output;
    bool keepRecords;
    std::string message;
  } cases[] = {
      {dir.file("pack.hdr"), false, "The C source table \"" + dir.file("pack.h") + "\" is a folder."},
      {"/dev/full", false, "The image data file \"/dev/full\" exists and is not a regular file."},
      {dir.file("p.hdr"), true,
       "The record file of " + dir.file("white.bmp") + " \"" + dir.file("white.bin") + "\" is a folder."},
  };
  // Folders that take the table name pack.h and the record name white.bin stand in the way of the
  // outputs in the cases.
  fs::create_directory(dir.file("pack.h"));
  fs::create_directory(dir.file("white.bin"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    RecordingPanel p;
    p.in = panel.in;
    p.in.outputFile = c.output;
    // Only the third case keeps records, so only there does the white.bin folder matter.
    p.in.tempFileClean = !c.keepRecords;
    EXPECT_EQ(ig::ConvertImagesThread(p), 0);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].second, c.message + "\nNothing was written.");
    EXPECT_TRUE(p.pictures.empty());  // refused before the first picture was read
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"pack.h", "white.bin", "white.bmp"}));
  }
}

TEST_F(ImageJob, StopsCleanlyWhenThePanelGoesAway) {
  addWhitePixel("a.bmp");
  addWhitePixel("b.bmp");
  // stopRequested turns true once one picture has been shown, so the job ends before reading
  // b.bmp, returns 0 and shows no message.
  panel.stopAfterPictures = 1;
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(panel.messages.empty());
  EXPECT_EQ(panel.pictures.size(), 1u);
  EXPECT_FALSE(fs::exists(dir.file("b.bin")));
  EXPECT_FALSE(fs::exists(panel.in.outputFile));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.bmp", "b.bmp"}));  // the record of a.bmp went too

  // Asked during pass 3 (after the preview was cleared): no further record is packed.
  RecordingPanel late;
  late.in = panel.in;
  // With two pictures, the third shown entry is the null image that clears the preview, so the
  // stop is seen only after that and before any record is drawn.
  late.stopAfterPictures = 3;
  EXPECT_EQ(ig::ConvertImagesThread(late), 0);
  EXPECT_TRUE(late.messages.empty());
  EXPECT_TRUE(late.drawnRecords.empty());
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}
