// The bash completion made from help texts, run in bash as a user's shell runs it: commands,
// options, the values an option names, the words a command's forms start with, and files.
#include "packaging/bash_completion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "tests/install/run_program.h"

namespace vantor::packaging {
namespace {

// The words bash offers for the command line `words` as the shell splits it (the word under the
// cursor last, "" for a new one, each as typed: quotes and backslashes kept), with `script`
// sourced, in the folder `dir`.
std::set<std::string> offered(const std::string& script, const std::vector<std::string>& words, const test::TempDir& dir) {
  std::string quoted;
  for (const std::string& w : words) {
    quoted += "'";
    for (const char c : w) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "' ";
  }
  test::writeText(dir.file("complete.sh"), "source '" + script + "'\nCOMP_WORDS=(" + quoted + ")\nCOMP_CWORD=" +
                                               std::to_string(words.size() - 1) + "\n_vantor\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
  const test::ProgramRun run =
      test::runProgram("cd " + dir.path().string() + " && bash complete.sh", dir.path().string());
  EXPECT_EQ(run.err, "") << quoted;
  std::set<std::string> result;
  std::istringstream out(run.out);
  for (std::string w; std::getline(out, w);) {
    if (!w.empty()) result.insert(w);
  }
  return result;
}

// The same for a line of words without quotes, split at its spaces.
std::set<std::string> offered(const std::string& script, const std::string& line, const test::TempDir& dir) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (!line.empty() && line.back() == ' ') words.emplace_back();
  return offered(script, words, dir);
}

TEST(BashCompletion, CommandsOptionsValuesFormsAndFilesFromTheHelpTexts) {
  test::TempDir dir;
  test::writeText(dir.file("fw.hex"), "");
  std::filesystem::create_directory(dir.path() / "out");
  const std::vector<CompletionOption> global = {{"--simulate", ""}, {"--device", "D"}, {"-h", ""}, {"--help", ""}};
  const std::vector<CommandCompletion> commands = {
      completionOf("hdrgen", "usage: vantor hdrgen -C|-I INPUT [--port usb|uart]\nConverts.\n"
                             "  -C                 Intel HEX\n  --port usb|uart    the port\n"
                             "  --address TEXT     the address\n  -h, --help         this help\n"),
      completionOf("codec", "usage: vantor codec encode [-4] IN OUT | codec decode [-4] IN OUT\nRuns.\n  -4  4 bits\n"),
      completionOf("inspect", "usage: vantor inspect [--extract DIR] FILE ...\nShows.\n  --extract DIR  where\n"),
      completionOf("download", "usage: vantor download [--wait[=SECONDS]] [--progress=json]\nDownloads.\n"
                               "  --wait[=SECONDS]  wait\n  --progress=json   json\n"),
      completionOf("help", "usage: vantor help [COMMAND]\nPrints.\n"),
  };
  const std::string script = dir.file("vantor.bash");
  test::writeText(script, bashCompletion("vantor", global, commands));

  const struct {
    const char* line;
    std::set<std::string> words;
  } cases[] = {
      {"vantor hd", {"hdrgen"}},
      {"vantor --s", {"--simulate"}},
      {"vantor --device 1-2 i", {"inspect"}},  // the option's value is not taken for a command
      {"vantor hdrgen --p", {"--port"}},
      {"vantor hdrgen -", {"-C", "--port", "--address", "-h", "--help"}},
      {"vantor hdrgen --port ", {"usb", "uart"}},
      {"vantor hdrgen --address ", {}},
      {"vantor hdrgen -C f", {"fw.hex"}},
      {"vantor codec ", {"encode", "decode"}},
      {"vantor codec encode f", {"fw.hex"}},
      {"vantor inspect --extract ", {"out"}},
      {"vantor download --", {"--wait", "--progress=json"}},
      {"vantor help ", {"hdrgen", "codec", "inspect", "download", "help"}},
  };
  for (const auto& c : cases) EXPECT_EQ(offered(script, c.line, dir), c.words) << c.line;

  // A file name is one reply, spaces, quotes and pattern characters and all, whichever way the
  // word under the cursor is quoted; a folder's too.
  test::writeText(dir.file("my fw.hex"), "");
  test::writeText(dir.file("a.hex"), "");
  test::writeText(dir.file("[ab].hex"), "");
  test::writeText(dir.file("it's \"new\".hex"), "");
  std::filesystem::create_directory(dir.path() / "out put");
  const struct {
    std::vector<std::string> words;
    std::set<std::string> replies;
  } files[] = {
      {{"vantor", "inspect", "my"}, {"my fw.hex"}},
      {{"vantor", "inspect", "my\\ f"}, {"my fw.hex"}},
      {{"vantor", "inspect", "\"my f"}, {"my fw.hex"}},
      {{"vantor", "inspect", "'my f"}, {"my fw.hex"}},
      {{"vantor", "inspect", "\"my\"\\ f"}, {"my fw.hex"}},
      {{"vantor", "inspect", "["}, {"[ab].hex"}},
      {{"vantor", "inspect", "it\\'s\\ \\\"n"}, {"it's \"new\".hex"}},
      {{"vantor", "inspect", "\"it's \\\"n"}, {"it's \"new\".hex"}},
      {{"vantor", "inspect", "--extract", "out\\ "}, {"out put"}},
      {{"vantor", "inspect", "--extract", "'out "}, {"out put"}},
      {{"vantor", "codec", "encode", "my\\ fx"}, {}},
  };
  for (const auto& c : files) EXPECT_EQ(offered(script, c.words, dir), c.replies) << c.words.back();
}

// The script the build makes from vantor's own help texts.
TEST(BashCompletion, TheBuiltScriptKnowsVantorsCommandsAndTheirOptions) {
  test::TempDir dir;
  const struct {
    const char* line;
    std::set<std::string> words;
  } cases[] = {
      {"vantor hdr", {"hdrgen"}},
      {"vantor download --wa", {"--wait"}},
      {"vantor hdrgen --flash ", {"serial", "nand"}},
      {"vantor doctor --install", {"--install-udev-rule"}},
      {"vantor console --qu", {"--quiet"}},
      {"vantor image --vers", {"--version"}},
      {"vantor codec ", {"encode", "decode"}},
  };
  for (const auto& c : cases) EXPECT_EQ(offered(VANTOR_COMPLETION, c.line, dir), c.words) << c.line;
}

}  // namespace
}  // namespace vantor::packaging
