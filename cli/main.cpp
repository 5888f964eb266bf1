// vantor: the command line. Without a command it opens the main panel, which lives in the
// separate program vantor-gui, so that the commands start without loading Qt's widgets.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/standard_output.h"

namespace {

// What a command wrote on standard output must have reached it.
int finish(int status, const char* command) { return vantor::cli::finishStandardOutput(status, command); }

// The options every command takes, read with the command's own rules so that an option's value
// is never taken for one of them.
struct CommonOptions {
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool verbose = false;
};

CommonOptions readCommonOptions(const vantor::cli::Command& command, int argc, char** argv) {
  std::vector<vantor::cli::OptionRule> rules = vantor::cli::optionRules(command.text);
  for (const char* name : {"-h", "--help", "-V", "--version"}) rules.push_back({name, false});
  const vantor::cli::Args args(argc, argv, rules);
  CommonOptions common;
  if (!args.ok()) return common;  // the command reports the usage error
  common.help = args.has("-h") || args.has("--help");
  common.version = args.has("-V") || args.has("--version");
  common.quiet = args.has("--quiet");
  common.verbose = args.has("--verbose");
  return common;
}

// --quiet: nothing of a command's report or results reaches standard output.
bool silenceStandardOutput() {
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return false;
  const bool done = ::dup2(null, STDOUT_FILENO) >= 0;
  ::close(null);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished peer makes a write fail instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  using namespace vantor::cli;
  // `vantor --device D [--simulate]`: the panel downloads to that device.
  if (argc >= 3 && std::strcmp(argv[1], "--device") == 0) {
    ::setenv("RZ8USB_SELECT", argv[2], 1);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc < 2 || std::strcmp(argv[1], "--simulate") == 0) return runPanel(argc, argv);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(overviewText().c_str(), stdout);
    return finish(kExitOk, "--help");
  }
  if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
    std::fputs(versionText().c_str(), stdout);
    return finish(kExitOk, "--version");
  }
  const Command* command = findCommand(argv[1]);
  if (command == nullptr) {
    std::fprintf(stderr, "vantor: unknown command '%s'\n%s", argv[1], overviewText().c_str());
    return kExitUsage;
  }
  const CommonOptions common = readCommonOptions(*command, argc - 1, argv + 1);
  if (common.help) {
    printCommandHelp(*command, false);
    return finish(kExitOk, command->text.name);
  }
  if (common.version) {
    std::fputs(versionText().c_str(), stdout);
    return finish(kExitOk, command->text.name);
  }
  // The USB transfer library reads its settings from the environment at every call.
  if (common.verbose) ::setenv("RZ8USB_DEBUG", "1", 1);
  if (common.quiet && !silenceStandardOutput()) {
    std::fprintf(stderr, "vantor %s: cannot silence standard output: %s\n", command->text.name, std::strerror(errno));
    return kExitFailed;
  }
  int status = kExitFailed;
  try {
    status = command->run(argc - 1, argv + 1);
  } catch (const std::exception& e) {
    // Whatever a command did not catch ends here, as a message and a failure, never an abort.
    std::fprintf(stderr, "vantor %s: %s\n", command->text.name, e.what());
    status = kExitFailed;
  }
  return finish(status, command->text.name);
}
