// q8nv-sim: the Q8-NV device simulator (see sim/README.md).
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/control_client.h"
#include "sim/folder_lock.h"
#include "sim/simulator.h"

namespace {

// Printed whole for --help, and after the problem line on every usage error.
const char kHelp[] =
    "usage: q8nv-sim [--dir DIR] [--absent] [--serial S] [--console-interval MS] [--busy-wait MS]\n"
    "                [--quiet]\n"
    "       q8nv-sim [--dir DIR] ctl COMMAND [ARGS...]\n"
    "\n"
    "Simulates the Q8-NV device behind librz8usb.so (RZ8USB_BACKEND=sim, Q8NV_SIM_DIR=DIR).\n"
    "\n"
    "  --dir DIR              socket folder (default: $Q8NV_SIM_DIR, else a new temporary folder)\n"
    "  --absent               start unplugged\n"
    "  --serial S             the device's serial number (written to DIR/serial)\n"
    "  --console-interval MS  period of the console status line (default 1000, 0 = none)\n"
    "  --busy-wait MS         how long an open of PIPE00 waits for the transfer in progress\n"
    "                         before it is refused (default 1000)\n"
    "  --quiet                no event log on standard error\n"
    "  --verbose              the event log on standard error (the default)\n"
    "  -V, --version          print the version and end\n"
    "  -h, --help             print this help and end\n"
    "  ctl COMMAND            send a control command to the simulator serving DIR\n"
    "\n"
    "Control commands: ping, present, absent, unplug, unplug-after N, refuse PIPE [N],\n"
    "allow PIPE, stall, stall-after N, resume, fail-write N, slow MS, rate BYTES, say TEXT,\n"
    "status, quit (PIPE: dev, PIPE00, PIPE01).\n"
    "Exit status:\n"
    "  0  the simulator was told to quit, or ended by SIGINT or SIGTERM; ctl: the reply was ok\n"
    "  1  it could not start or serve (its folder or sockets), or ctl got no reply or another\n"
    "     one\n"
    "  2  a usage error: the problem and this help on standard error\n"
    "Environment:\n"
    "  Q8NV_SIM_DIR  the socket folder when --dir is not given\n"
    "  TMPDIR        where the temporary folder is made when neither names one\n"
    "Files:\n"
    "  DIR/control, DIR/dev    the sockets of control and presence\n"
    "  DIR/PIPE00, DIR/PIPE01  the sockets of the pipes\n"
    "  DIR/serial              the serial number, when it has one\n"
    "  DIR/ready               there while the simulator serves\n"
    "  DIR/journal.log         one line per transfer\n"
    "  DIR/flash/              the flash model\n";

// Every usage error ends with exit status 2, as the help promises.
int usage(const char* problem) {
  std::fprintf(stderr, "q8nv-sim: %s\n\n%s", problem, kHelp);
  return 2;
}

// Accepts only a whole decimal number from 0 to 86400000. An empty text, trailing characters
// ("1500ms"), a negative value, or one that strtol clamps on overflow is refused, and value is
// left unchanged.
bool parseInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < 0 || v > 86400000) return false;
  value = int(v);
  return true;
}

}  // namespace

// Arguments are read left to right. A later --quiet or --verbose overrides an earlier one, and
// everything after "ctl" belongs to the control command.
int main(int argc, char** argv) {
  vantor::sim::SimOptions options;
  std::vector<std::string> ctl;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version" || arg == "-V") {
      std::printf("q8nv-sim %s\n", VANTOR_VERSION);
      return 0;
    } else if (arg == "--verbose") {
      options.quiet = false;
    } else if (arg == "--dir" && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (arg == "--absent") {
      options.present = false;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--serial" && i + 1 < argc) {
      options.serial = argv[++i];
    } else if (arg == "--busy-wait" && i + 1 < argc) {
      if (!parseInt(argv[++i], options.busyWaitMs)) return usage("bad --busy-wait");
    } else if (arg == "--console-interval" && i + 1 < argc) {
      if (!parseInt(argv[++i], options.consoleIntervalMs)) return usage("bad --console-interval");
    } else if (arg == "ctl") {
      // Takes all remaining arguments as the command words, so options after "ctl" are sent, not
      // parsed.
      ctl.assign(argv + i + 1, argv + argc);
      if (ctl.empty()) return usage("ctl needs a command");
      break;
    } else {
      return usage(("unknown option: " + arg).c_str());
    }
  }
  // An explicit --dir wins; an empty Q8NV_SIM_DIR counts as unset.
  if (options.dir.empty()) {
    if (const char* env = std::getenv("Q8NV_SIM_DIR"); env != nullptr && *env != '\0') options.dir = env;
  }
  if (!ctl.empty()) {
    if (options.dir.empty()) return usage("ctl needs --dir or Q8NV_SIM_DIR");
    std::string line;
    // Joins the words with single spaces into the one line sent: "ctl refuse PIPE00 2" sends
    // "refuse PIPE00 2".
    for (const auto& word : ctl) line += (line.empty() ? "" : " ") + word;
    return vantor::sim::runControlClient(options.dir, line);
  }
  if (options.dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, which is why the string's own buffer is
    // passed.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/q8nv-sim-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("q8nv-sim: cannot make a folder");
      return 1;
    }
    options.dir = pattern;
  } else if (mkdir(options.dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "q8nv-sim: cannot make %s: %s\n", options.dir.c_str(), std::strerror(errno));
    return 1;
  }
  // Before anything in the folder is made or emptied: a folder in use is left as it is.
  const vantor::sim::FolderLock lock(options.dir);
  if (!lock.held()) {
    std::fprintf(stderr, "q8nv-sim: %s\n", lock.problem().c_str());
    return 1;
  }
  // start must succeed before run. run's return value becomes the process exit status, and the
  // lock is held until main returns.
  vantor::sim::Simulator simulator(options);
  if (!simulator.start()) return 1;
  return simulator.run();
}
