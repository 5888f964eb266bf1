// vantor: the command line. Without a command it opens the main panel, which lives in the
// separate program vantor-gui, so that the commands start without loading Qt's widgets.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/standard_output.h"

namespace {

void printUsage(std::FILE* out) {
  std::fprintf(out, "usage: vantor [--simulate] | vantor COMMAND [OPTIONS]\n\n");
  std::fprintf(out, "  vantor              open the main panel\n");
  std::fprintf(out, "  vantor --simulate   the same, wired to a freshly started device simulator\n");
  std::fprintf(out, "  vantor --device D   the main panel, downloading to the device D (bus path or serial)\n");
  for (const auto& c : vantor::cli::commands()) std::fprintf(out, "  vantor %s\n", c.usage);
  std::fprintf(out, "\nvantor COMMAND --help tells more about a command.\n");
}

// What a command wrote on standard output must have reached it.
int finish(int status, const char* command) { return vantor::cli::finishStandardOutput(status, command); }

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
    printUsage(stdout);
    return finish(kExitOk, "--help");
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("vantor %s\n", VANTOR_VERSION);
    return finish(kExitOk, "--version");
  }
  const Command* command = findCommand(argv[1]);
  if (command == nullptr) {
    std::fprintf(stderr, "vantor: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return kExitUsage;
  }
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      printCommandHelp(*command, false);
      return finish(kExitOk, command->name);
    }
  }
  int status = kExitFailed;
  try {
    status = command->run(argc - 1, argv + 1);
  } catch (const std::exception& e) {
    // Whatever a command did not catch ends here, as a message and a failure, never an abort.
    std::fprintf(stderr, "vantor %s: %s\n", command->name, e.what());
    status = kExitFailed;
  }
  return finish(status, command->name);
}
