// The C source table compiles, and the compiled FilePos bytes and FileInfo names are those of
// the package.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "image_test_support.h"
#include "common/c_text.h"
#include "imagegen/convert_images_job.h"

namespace ig = vantor::imagegen;
namespace fs = std::filesystem;
using namespace imagegen_test;

namespace {

// Runs the command through the shell and returns everything it prints. If popen fails, the result
// is empty.
std::string capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The generated Image.h sits in the same folder as main.c. The program prints every FilePos byte
// as hex, each FileInfo name, and the LOGO, ICON and BAR constants, whose names follow the
// pictures' file names.
const char* kProgram = R"(#include <stdio.h>
#include "Image.h"
int main(void) {
  unsigned i;
  for (i = 0; i < sizeof FilePos; ++i) printf("%02x", FilePos[i]);
  printf("\n");
  for (i = 0; i < sizeof FileInfo / sizeof FileInfo[0]; ++i) printf("%s\n", FileInfo[i].FileName);
  printf("%d %d %d\n", LOGO, ICON, BAR);
  return 0;
}
)";

}  // namespace

TEST(ImageCSourceTable, CompilesToThePackagesPositionsAndPaths) {
  if (std::system("command -v gcc >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcc is not installed";
  TempDir dir;
  // A folder whose name needs escapes in a C string: a double quote, a backslash, a tab.
  const fs::path pictures = dir.path() / "we\"ird\\dir\tx";
  fs::create_directory(pictures);
  const struct {
    const char* address;
    bool nand;
  } settings[] = {{"12340", false}, {"1000", true}};
  for (const auto& s : settings) {
    SCOPED_TRACE(s.address);
    RecordingPanel panel;
    panel.in.outputFile = dir.file("Image.hdr");
    panel.in.address = s.address;
    panel.in.nand = s.nand;
    const char* names[] = {"logo.bmp", "icon.bmp", "bar.bmp"};
    for (int i = 0; i < 3; ++i) {
      const std::string path = (pictures / names[i]).string();
      // The three pictures are 20x3, 110x43 and 200x83, each of a different size.
      writeBmp24(path, 20 + 90 * i, 3 + 40 * i, [i](int x, int y) { return exact565(x * (i + 1) + y); });
      panel.in.pictures.push_back(path);
    }
    // The job is expected to return 1 here.
    ASSERT_EQ(ig::ConvertImagesThread(panel), 1);

    writeBytes(dir.file("main.c"), std::vector<std::uint8_t>(kProgram, kProgram + std::strlen(kProgram)));
    const std::string exe = dir.file("table");
    // -Wall -Werror turns any warning in the generated header into a failed build.
    ASSERT_EQ(std::system(("gcc -std=c99 -Wall -Werror -o '" + exe + "' '" + dir.file("main.c") + "'").c_str()), 0);
    const std::string out = capture("'" + exe + "'");

    const auto package = readBytes(panel.in.outputFile);
    std::string table;
    // The nine bytes after the 1024-byte header and two further bytes must equal the compiled
    // FilePos array byte for byte.
    for (std::size_t i = 1024 + 2; i < 1024 + 2 + 9; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", package.at(i));
      table += hex;
    }
    std::string expected = table + "\n";
    for (const auto& p : panel.in.pictures) expected += p + "\n";
    // The constants count the pictures in the order they were added.
    expected += "0 1 2\n";
    EXPECT_EQ(out, expected);
  }
}

// Every byte a path may hold, written as a C string literal, compiles back to that path: quotes,
// backslashes, control characters, DEL, trigraph-looking text and UTF-8.
TEST(ImageCSourceTable, PathsBecomeStringLiteralsThatCompileToThemselves) {
  if (std::system("command -v gcc >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcc is not installed";
  const std::vector<std::string> paths = {
      "/home/ann/pics/logo.bmp", "/p/it's (1) 50%.bmp", "/p/\"q\".bmp", "C:\\img\\a.bmp",
      "/p/tab\there\n.bmp",     "/p/\x7f" "1.bmp",      "/p/what?" "?=.bmp", "/p/caf\xc3\xa9.bmp",
      "/p/\x01\x1f" "7.bmp"};
  std::string program = "#include <stdio.h>\nstatic const char* const kPaths[] = {\n";
  for (const std::string& p : paths) program += "  \"" + vantor::common::EscapeCString(p) + "\",\n";
  program += "};\nint main(void) {\n  unsigned i;\n"
             "  for (i = 0; i < sizeof kPaths / sizeof kPaths[0]; ++i) printf(\"%s|\", kPaths[i]);\n"
             "  return 0;\n}\n";
  TempDir dir;
  writeBytes(dir.file("paths.c"), std::vector<std::uint8_t>(program.begin(), program.end()));
  const std::string exe = dir.file("paths");
  ASSERT_EQ(std::system(("gcc -std=c99 -Wall -Werror -Wtrigraphs -trigraphs -o '" + exe + "' '" + dir.file("paths.c") +
                         "'").c_str()),
            0)
      << program;
  std::string expected;
  // The "|" after each path keeps embedded newlines and tabs visible in the comparison.
  for (const std::string& p : paths) expected += p + "|";
  EXPECT_EQ(capture("'" + exe + "'"), expected) << program;
}
