// `vantor` runs its helpers (vantor-gui for the panels, vantor-image for pictures); a helper that
// cannot be started is named together with the system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/install/run_program.h"
#include "tests/support/temp_dir.h"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramStart, AHelperThatCannotBeStartedIsNamedWithTheReason) {
  // vantor alone in a folder of its own, its libraries where it looks for them.
  TempDir tree;
  const std::string tools = tree / "tools";
  fs::create_directories(tools);
  fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", tools + "/vantor");
  fs::create_directory_symlink(VANTOR_LIB_DIR, tree / "lib");
  const std::string vantor = tools + "/vantor";
  const std::string gui = tools + "/vantor-gui";
  const std::string image = tools + "/vantor-image";

  const struct {
    const char* reason;
    bool present;  // the helpers are there, but are no programs
  } helpers[] = {{"No such file or directory", false}, {"Exec format error", true}};
  for (const auto& h : helpers) {
    SCOPED_TRACE(h.reason);
    for (const std::string& helper : {gui, image}) {
      fs::remove(helper);
      if (h.present) {
        std::ofstream(helper) << "not a program\n";
        fs::permissions(helper, fs::perms::owner_all);
      }
    }
    const std::string why = std::string(": ") + h.reason + "\n";
    const struct {
      std::string arguments;
      std::string err;
    } cases[] = {
        {"", "vantor: cannot start the main panel (" + gui + ")" + why},
        {"station --fw fw.hdr", "vantor station: cannot start the station panel (" + gui + ")" + why},
        {"image white.bmp", "vantor image: cannot start " + image + why},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.arguments);
      const ProgramRun run = runProgram("QT_QPA_PLATFORM=offscreen " + vantor + " " + c.arguments, tree.path().string());
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.err);
    }
    const ProgramRun json = runProgram(vantor + " image --progress=json white.bmp", tree.path().string());
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.err.find("vantor image: cannot start " + image + ": " + h.reason), std::string::npos) << json.err;
  }
}

}  // namespace
}  // namespace vantor::test
