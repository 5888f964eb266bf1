// The README's command line section shows each command's --help exactly, and no command that
// is not there.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/install/installed_tree.h"

namespace vantor::test {
namespace {

// Checks the README in two directions: every command that `vantor --help` lists has its help shown
// word for word, and every `$ vantor` line names a listed command.
TEST(ReadmeHelp, EachCommandsHelpIsInTheReadmeAsItIs) {
  TempDir scratch;
  const std::string vantor = std::string(VANTOR_BIN_DIR) + "/vantor";
  const ProgramRun overview = runProgram(vantor + " --help", scratch.path().string());
  ASSERT_EQ(overview.status, 0);
  const std::vector<std::string> listed = vantorCommands(overview.out);
  const std::set<std::string> commands(listed.begin(), listed.end());
  // Requiring at least seven commands keeps a badly parsed overview from giving a short list that
  // would let the checks below pass with little tested.
  ASSERT_GE(commands.size(), 7u) << overview.out;

  const std::string readme = readText(std::string(VANTOR_SOURCE_DIR) + "/README.md");
  for (const std::string& name : commands) {
    const ProgramRun help = runProgram(vantor + " " + name + " --help", scratch.path().string());
    ASSERT_EQ(help.status, 0) << name;
    // The whole fenced block must match. For `codec` the search is the opening fence, `$ vantor
    // codec --help`, the exact help output, then the closing fence, so any changed character in
    // the help fails.
    EXPECT_NE(readme.find("```\n$ vantor " + name + " --help\n" + help.out + "```\n"), std::string::npos)
        << "README.md does not show `vantor " << name << " --help` as it is now:\n" << help.out;
  }
  // No section for a command that is gone.
  const std::string mark = "$ vantor ";
  // Restarting at `at + 1` moves past the mark just found, so each `$ vantor ` line is visited
  // once.
  for (std::size_t at = readme.find(mark); at != std::string::npos; at = readme.find(mark, at + 1)) {
    // Takes the rest of the line after the mark. Its first word is the command, so `$ vantor codec
    // --help` yields `codec`.
    std::istringstream words(readme.substr(at + mark.size(), readme.find('\n', at) - at - mark.size()));
    std::string name;
    words >> name;
    EXPECT_EQ(commands.count(name), 1u) << "README.md shows a command vantor does not have: " << name;
  }
}

}  // namespace
}  // namespace vantor::test
