// Our programs find each other in a build tree (one folder) and in the installed layout
// (bin/ and the private lib/vantor/), and name the expected place of one that is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/program_folder.h"
#include "tests/support/temp_dir.h"

namespace vantor::platform {
namespace {

namespace fs = std::filesystem;

void makeProgram(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, fs::perms::owner_all);
}

TEST(ProgramFolder, FindsOurProgramsInABuildTreeAndInTheInstalledLayout) {
  test::TempDir tree;
  const std::string build = tree / "build/bin";
  const std::string prefix = tree / "usr";
  for (const char* p : {"vantor", "vantor-gui", "vantor-image", "q8nv-sim"}) makeProgram(build + "/" + p);
  makeProgram(prefix + "/bin/vantor");
  makeProgram(prefix + "/lib/vantor/vantor-gui");
  makeProgram(prefix + "/lib/vantor/vantor-image");
  fs::create_directories(tree / "bare/bin");
  fs::create_directories(tree / "plain");
  std::ofstream(tree / "plain/q8nv-sim") << "not executable\n";

  const struct {
    std::string folder;
    const char* name;
    std::string expected;
  } cases[] = {
      {build, "vantor-gui", build + "/vantor-gui"},  // a build tree: everything beside
      {build, "q8nv-sim", build + "/q8nv-sim"},
      {prefix + "/bin", "vantor-gui", prefix + "/lib/vantor/vantor-gui"},  // installed helpers
      {prefix + "/bin", "vantor-image", prefix + "/lib/vantor/vantor-image"},
      {prefix + "/lib/vantor", "q8nv-sim", prefix + "/bin/q8nv-sim"},  // vantor-sim not installed
      {prefix + "/lib/vantor", "vantor-image", prefix + "/lib/vantor/vantor-image"},
      {tree / "bare/bin", "vantor-gui", tree / "bare/bin/vantor-gui"},  // no private folder there
      {tree / "plain", "q8nv-sim", tree / "plain/q8nv-sim"},          // not a program, nowhere else
  };
  for (const auto& c : cases) EXPECT_EQ(findOurProgram(c.folder, c.name), c.expected) << c.folder << " " << c.name;
}

}  // namespace
}  // namespace vantor::platform
