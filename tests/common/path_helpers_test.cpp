/*
 * Checks the path helpers by example. SplitPath breaks a path into drive, folder, title and
 * extension, taking slash and backslash alike and keeping the separators in the folder.
 * GetPathTitle, GetPathFileName and ReplaceExtension give parts back with optional upper-casing or
 * a new extension, and FileExists is tried against a real file and folder in a temporary
 * directory.
 */
#include "common/path_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace vantor::common {
namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* folder;
  const char* title;
  const char* extension;
};

TEST(SplitPath, SplitsDriveFolderTitleAndExtension) {
  // The extension begins at the last dot after the last separator: "a.b.wav" gives title "a.b",
  // "/snd.d/readme" has none, and ".wav" is all extension with an empty title.
  const SplitCase cases[] = {
      {"C:\\snd\\hello.wav", "C:", "\\snd\\", "hello", ".wav"},
      {"/home/u/snd/hello.wav", "", "/home/u/snd/", "hello", ".wav"},
      {"c:/mixed\\sep/a.b.wav", "c:", "/mixed\\sep/", "a.b", ".wav"},
      {"/snd.d/readme", "", "/snd.d/", "readme", ""},
      {"/snd/", "", "/snd/", "", ""},
      {".wav", "", "", "", ".wav"},
      {"1:x.wav", "", "", "1:x", ".wav"},  // only a letter makes a drive
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.title, c.title) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

TEST(PathHelpers, TitleFileNameAndExtensionExamples) {
  EXPECT_EQ(GetPathTitle("C:\\snd\\hello.wav", true), "HELLO");
  EXPECT_EQ(GetPathTitle("C:\\snd\\hello.wav", false), "hello");
  EXPECT_EQ(GetPathTitle("/snd/a.b.wav", false), "a.b");
  // The ASCII letters are upper-cased while the multi-byte UTF-8 sequences pass through unchanged.
  EXPECT_EQ(GetPathTitle("/snd/Gr\xc3\xbc\xc3\x9f" "e.wav", true), "GR\xc3\xbc\xc3\x9f" "E");
  EXPECT_EQ(GetPathTitle("", true), "");

  // With true only the extension is upper-cased here, while GetPathTitle with true upper-cases the
  // title.
  EXPECT_EQ(GetPathFileName("/snd/Hello.wav", true), "Hello.WAV");
  EXPECT_EQ(GetPathFileName("/snd/Hello.wav", false), "Hello.wav");
  EXPECT_EQ(GetPathFileName("C:\\snd\\readme", true), "readme");
  EXPECT_EQ(GetPathFileName("/snd/.wav", true), "");
  EXPECT_EQ(GetPathFileName("/snd/", true), "");

  EXPECT_EQ(ReplaceExtension("C:\\snd\\hello.wav", "enc"), "C:\\snd\\hello.enc");
  // The leading dot on the new extension is optional, and an empty one drops the old extension
  // with its dot.
  EXPECT_EQ(ReplaceExtension("/snd/Hello.WAV", ".enc"), "/snd/Hello.enc");
  EXPECT_EQ(ReplaceExtension("/snd/readme", "enc"), "/snd/readme.enc");
  EXPECT_EQ(ReplaceExtension("/snd/hello.wav", ""), "/snd/hello");
}

TEST(PathHelpers, FileExistsTrimsAndMatchesWildcards) {
  const vantor::test::TempDir folder;
  const std::filesystem::path& dir = folder.path();
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "hello.wav") << "x";
  const std::string base = dir.string();

  EXPECT_TRUE(FileExists(base + "/hello.wav"));
  // Spaces, tabs and newlines around the name are trimmed before the lookup.
  EXPECT_TRUE(FileExists("  \t" + base + "/hello.wav \n"));
  EXPECT_TRUE(FileExists(base + "/sub"));                  // folders count
  EXPECT_TRUE(FileExists(base + "\\hello.wav"));           // either separator
  EXPECT_TRUE(FileExists(base + "/h*.w?v"));
  EXPECT_FALSE(FileExists(base + "/x*.wav"));
  EXPECT_FALSE(FileExists(base + "/missing.wav"));
  EXPECT_FALSE(FileExists("   "));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace vantor::common
