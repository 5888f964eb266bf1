// vantor image: the job from the command line (vantor executes vantor-image).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "image_test_support.h"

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
      {"missing.bmp", 1, "vantor image: Image file could not be opened: missing.bmp: No such file or directory\n"},
      {"--address zz white.bmp", 1, "Address is not a hexadecimal number"},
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
