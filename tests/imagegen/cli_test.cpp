// vantor image: the job from the command line (vantor executes vantor-image).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "image_test_support.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using namespace imagegen_test;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

Result runImage(const std::string& folder, const std::string& arguments) {
  const std::string err = folder + "/stderr.txt";
  const std::string command =
      "cd '" + folder + "' && '" VANTOR_BIN_DIR "/vantor' image " + arguments + " 2>'" + err + "'";
  Result r;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const auto e = readBytes(err);
  r.err.assign(e.begin(), e.end());
  return r;
}

class ImageCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBmp24(dir.file("white.bmp"), 1, 1, [](int, int) { return Colour{255, 255, 255}; });
  }
  TempDir dir;
};

}  // namespace

TEST_F(ImageCommand, WritesThePackageWhereTheJobWrites) {
  const Result r = runImage(dir.path().string(), "white.bmp");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Finish up converting!!\n\n1 file(s) has been converted to \"Image.hdr\"\n\nImage data file: " +
                       dir.file("Image.hdr") + "\nC source table: " + dir.file("Image.h") + "\n");
  EXPECT_EQ(fs::file_size(dir.file("Image.hdr")), 1024u + 64);
  EXPECT_TRUE(fs::exists(dir.file("Image.h")));
  EXPECT_FALSE(fs::exists(dir.file("white.bin")));
}

TEST_F(ImageCommand, OptionsReachTheJob) {
  const Result r =
      runImage(dir.path().string(), "--address 1000 --flash nand --port uart --keep-temp --output pack.hdr white.bmp");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto file = readBytes(dir.file("pack.hdr"));
  ASSERT_EQ(file.size(), 2048u);
  EXPECT_EQ(file[1], 0);  // UART
  EXPECT_EQ(file[2], 3);  // NAND
  EXPECT_EQ(file[3], 8);  // page of 0x1000
  EXPECT_TRUE(fs::exists(dir.file("pack.h")));
  EXPECT_TRUE(fs::exists(dir.file("white.bin")));
}

TEST_F(ImageCommand, UsageErrorsAndJobFailures) {
  const struct {
    const char* arguments;
    int status;
    const char* err;
  } cases[] = {
      {"", 2, "no BMP pictures given"},
      {"--port serial white.bmp", 2, "--port takes usb or uart"},
      {"--flash usb white.bmp", 2, "--flash takes serial or nand"},
      {"--speed 3 white.bmp", 2, "unknown option --speed"},
      {"--output", 2, "--output needs a value"},
      {"--output= --progress=json white.bmp", 2, "--output needs a file name"},
      {"missing.bmp", 1, "vantor image: Image file could not be opened: missing.bmp: No such file or directory\n"},
      {"--address zz white.bmp", 2, "--address takes a hexadecimal number (\"0x\" optional): \"zz\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = runImage(dir.path().string(), c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("Image.hdr")));
  }
}

namespace {

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// Pictures with many runs: 255 x 255, the colour changing every third pixel.
void writeBusyPictures(const TempDir& dir, int count) {
  for (int i = 0; i < count; ++i) {
    writeBmp24(dir.file("p" + std::to_string(i) + ".bmp"), 255, 255,
               [i](int x, int y) { return exact565((x / 3 + y + i) % 50); });
  }
}

std::vector<std::string> imageArgs(int count, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {kVantor, "image"};
  args.insert(args.end(), options.begin(), options.end());
  for (int i = 0; i < count; ++i) args.push_back("p" + std::to_string(i) + ".bmp");
  return args;
}

}  // namespace

// A cut-short BMP and RLE data that leaves pixels out: refused by name whatever the heap held
// before (packages used to differ from run to run under different MALLOC_PERTURB_ values).
TEST_F(ImageCommand, IncompletePicturesAreRefusedWhateverTheHeapHolds) {
  const auto full = bmp24(64, 48, [](int x, int y) { return Colour{std::uint8_t(x * 3), std::uint8_t(y * 5), 9}; });
  writeBytes(dir.file("cut.bmp"), std::vector<std::uint8_t>(full.begin(), full.begin() + 100));
  writeBytes(dir.file("rle.bmp"), bmpPalette(8, 1, 8, 4, 4, {8, 0, 0, 0, 8, 1, 0, 1}));
  for (const char* perturb : {"0", "85", "170"}) {
    for (const char* name : {"cut.bmp", "rle.bmp"}) {
      SCOPED_TRACE(std::string(name) + " MALLOC_PERTURB_=" + perturb);
      vantor::test::ChildOptions options;
      options.folder = dir.path().string();
      options.env = {std::string("MALLOC_PERTURB_=") + perturb};
      vantor::test::ChildProcess image({kVantor, "image", "white.bmp", name}, options);
      ASSERT_TRUE(image.wait());
      EXPECT_TRUE(image.exitedWith(1));
      EXPECT_NE(image.err().find(std::string("vantor image: Image file is not a complete BMP picture: ") + name + "\n"),
                std::string::npos) << image.err();
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"cut.bmp", "rle.bmp", "white.bmp"}));
    }
  }
}

// The package may not replace a picture, nor the C source table the package; a FIFO given as
// a picture is refused at once.
TEST_F(ImageCommand, OutputsThatWouldOverwriteAnInputAndFifosAreRefused) {
  writeBmp24(dir.file("good2.bmp"), 2, 2, [](int, int) { return Colour{1, 2, 3}; });
  const auto picture = readBytes(dir.file("good2.bmp"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.bmp").c_str(), 0644), 0);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--output", "good2.bmp", "white.bmp", "good2.bmp"}, "would overwrite the picture \"good2.bmp\""},
      {{"--output", "pkg.h", "white.bmp"}, "and the C source table \"pkg.h\" are the same file"},
      {{"white.bmp", "pipe.bmp"}, "pipe.bmp: it is a named pipe (FIFO), not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    vantor::test::ChildOptions options;
    options.folder = dir.path().string();
    std::vector<std::string> args = {kVantor, "image"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    vantor::test::ChildProcess image(args, options);
    ASSERT_TRUE(image.wait(std::chrono::seconds(20))) << "the command waits";
    EXPECT_TRUE(image.exitedWith(1));
    EXPECT_NE(image.err().find(c.err), std::string::npos) << image.err();
  }
  EXPECT_EQ(readBytes(dir.file("good2.bmp")), picture);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"good2.bmp", "pipe.bmp", "white.bmp"}));
}

// SIGINT or SIGTERM while the pictures are coded or the package is written: the command ends
// by that signal, and leaves no package, table, record or temporary (an earlier package stays).
TEST_F(ImageCommand, ASignalWhileTheCommandWorksLeavesTheFolderAsItWas) {
  // Enough pictures that coding them and copying their records take a while.
  constexpr int kPictures = 150;
  writeBusyPictures(dir, kPictures);
  const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
  writeBytes(dir.file("Image.hdr"), previous);
  const std::vector<std::string> before = dir.entries();
  // The data file is begun as the pictures are coded, the table once they all are.
  for (const char* temporary : {".Image.hdr.", ".Image.h."}) {
    for (const int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(temporary) + (sig == SIGINT ? " SIGINT" : " SIGTERM"));
      // On a busy machine the signal may come only once the job is done; then it is tried again.
      bool stopped = false;
      for (int attempt = 0; attempt < 3 && !stopped; ++attempt) {
        vantor::test::ChildOptions options;
        options.folder = dir.path().string();
        vantor::test::ChildProcess image(imageArgs(kPictures), options);
        ASSERT_TRUE(vantor::test::pollUntil(
            [&] {
              for (const std::string& t : vantor::test::temporariesIn(dir.path())) {
                if (t.rfind(temporary, 0) == 0) return true;
              }
              return false;
            },
            std::chrono::seconds(60)))
            << image.err();
        image.signal(sig);
        ASSERT_TRUE(image.wait());
        if (image.exitedWith(0)) {  // too late: the job had finished
          fs::remove(dir.file("Image.h"));
          writeBytes(dir.file("Image.hdr"), previous);
          continue;
        }
        stopped = true;
        EXPECT_TRUE(image.killedBy(sig)) << image.err();
        EXPECT_NE(image.err().find("vantor image: stopped; nothing was written"), std::string::npos) << image.err();
        EXPECT_EQ(dir.entries(), before);
        EXPECT_EQ(readBytes(dir.file("Image.hdr")), previous);
      }
      EXPECT_TRUE(stopped) << "the signal never came while the job worked";
    }
  }
}

// A full disk (a file size limit here): the message names the file and the reason; an earlier
// package stays, nothing else is left.
TEST_F(ImageCommand, AFullDiskLeavesNothingPartial) {
  writeBusyPictures(dir, 2);
  const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
  writeBytes(dir.file("Image.hdr"), previous);
  vantor::test::ChildOptions options;
  options.folder = dir.path().string();
  options.fileSizeLimit = 70000;  // each record fits, the package of both does not
  vantor::test::ChildProcess image(imageArgs(2), options);
  ASSERT_TRUE(image.wait());
  EXPECT_TRUE(image.exitedWith(1));
  EXPECT_NE(image.err().find("vantor image: Could not write \"Image.hdr\": File too large"), std::string::npos)
      << image.err();
  EXPECT_EQ(readBytes(dir.file("Image.hdr")), previous);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Image.hdr", "p0.bmp", "p1.bmp", "white.bmp"}));
}
