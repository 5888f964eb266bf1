// vantor-gui --simulate: starts a simulator in a private folder, wires the panel to it, and
// stops it (removing the folder) when the panel closes, also on SIGTERM.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "panel_fixture.h"
#include "tests/install/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> simFolders(const fs::path& tmp) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(tmp))
    if (e.path().filename().string().rfind("vantor-sim-", 0) == 0) out.push_back(e.path());
  return out;
}

// Whether the process has a handler of its own for `signal` (its SigCgt mask in /proc).
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

TEST(GuiProgram, SimulateStartsAPrivateSimulatorAndStopsItWithThePanel) {
  vantor::test::TempDir tmp;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string gui = std::string(VANTOR_BIN_DIR) + "/vantor-gui";
    ::execl(gui.c_str(), gui.c_str(), "--simulate", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // The simulator serves in a private folder, and the program's signal handling is in place
  // (the panel opens right after it).
  fs::path folder;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto found = simFolders(tmp.path());
    if (found.size() == 1 && fs::exists(found[0] / "ready") && catches(pid, SIGTERM)) {
      folder = found[0];
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(folder.empty()) << "no simulator folder, or SIGTERM not handled by the program";
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(folder)) << "the simulator's folder is removed";
}

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string err;
};

// Runs `program` from the build with the display variables set as given (nullptr: unset).
Outcome runWithDisplay(const char* program, const char* display) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    if (display) ::setenv("DISPLAY", display, 1);
    else ::unsetenv("DISPLAY");
    const std::string path = std::string(VANTOR_BIN_DIR) + "/" + program;
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Outcome out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.err.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
}

// Without a display (none set, or one that cannot be reached) both programs say so in one
// line that points to the commands, and exit 1 instead of aborting in the toolkit.
TEST(GuiProgram, WithoutADisplayOneLineSaysSoAndTheExitIs1) {
  for (const char* program : {"vantor", "vantor-gui"}) {
    for (const char* display : {static_cast<const char*>(nullptr), ":9999"}) {
      SCOPED_TRACE(std::string(program) + " DISPLAY=" + (display ? display : "(unset)"));
      const Outcome out = runWithDisplay(program, display);
      EXPECT_EQ(out.status, 1);
      ASSERT_FALSE(out.err.empty());
      EXPECT_EQ(out.err.find('\n'), out.err.size() - 1) << "one line: " << out.err;
      EXPECT_EQ(out.err.rfind("vantor: ", 0), 0u) << out.err;
      EXPECT_NE(out.err.find("display"), std::string::npos) << out.err;
      EXPECT_NE(out.err.find("vantor --help"), std::string::npos) << out.err;
    }
  }
}

// vantor station reads its arguments without Qt, and vantor-gui reads them the same way: a
// usage error is refused by name (exit 2), a bundle that cannot be used with the reason (exit
// 1). Sound ones open the station panel in vantor-gui, a bundle as the command checked it; a
// SIGTERM closes the panel (nothing runs: exit 0, nothing logged).
TEST(GuiProgram, StationChecksItsArgumentsThenOpensTheStationPanelInTheGuiProgram) {
  vantor::test::TempDir tmp;
  const std::string fw = tmp.file("fw.hdr");
  vantor::test::makeDownloadFile(fw, 2, 0x1000, 4096, 1);
  const std::string good = tmp.file("good.zip");
  const std::string cut = tmp.file("cut.zip");
  ASSERT_EQ(vantor::test::runProgram(std::string(VANTOR_BIN_DIR) + "/vantor bundle create --label R1 --fw " + fw + " -o " + good,
                                     tmp.path().string())
                .status,
            0);
  const vantor::test::Bytes whole = vantor::test::readBytes(good);
  vantor::test::writeBytes(cut, vantor::test::Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  const struct {
    std::string arguments;
    int status;
    std::string problem;
  } cases[] = {
      {"", 2, "nothing to download"},
      {"--fw", 2, "--fw needs a value"},
      {"--fw ''", 2, "--fw needs a file"},
      {"--fw a.hdr --log ''", 2, "--log needs a file"},
      {"--fw a.hdr b.hdr", 2, "unexpected argument b.hdr"},
      {"--fw a.hdr --bogus", 2, "unknown option --bogus"},
      {"--bundle " + good + " --fw a.hdr", 2, "--bundle and --fw exclude each other: a bundle brings every slot of its release"},
      {"--bundle " + good + " --bundle-verified 12:34", 2, "--bundle-verified: not what a bundle's check gives"},
      {"--bundle " + cut, 1, "the bundle is refused: "},
      {"--bundle " + tmp.file("none.zip"), 1, "the bundle is refused: "},
  };
  for (const char* program : {"vantor station", "vantor-gui station"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + c.arguments);
      const auto run = vantor::test::runProgram("QT_QPA_PLATFORM=offscreen " + std::string(VANTOR_BIN_DIR) + "/" +
                                                    program + " " + c.arguments,
                                                tmp.path().string());
      EXPECT_EQ(run.status, c.status);
      EXPECT_NE(run.err.find("vantor station: " + c.problem), std::string::npos) << run.err;
    }
  }

  // The panel's program, run as `vantor station` runs it: its command line, seen once its
  // signal handling is in place.
  const std::string log = tmp.file("station.jsonl");
  const std::string gui = std::string(VANTOR_BIN_DIR) + "/vantor-gui";
  const struct {
    std::vector<std::string> arguments;
    std::string expected;  // the start of vantor-gui's command line
  } runs[] = {
      {{"--fw", "fw.hdr", "--log", log}, gui + '\0' + "station" + '\0' + "--fw" + '\0' + "fw.hdr" + '\0' + "--log" + '\0' + log + '\0'},
      {{"--bundle", good}, gui + '\0' + "station" + '\0' + "--bundle" + '\0' + good + '\0' + "--bundle-verified" + '\0'},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.arguments.front());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("RZ8USB_BACKEND", "none", 1);
      std::vector<std::string> words = {std::string(VANTOR_BIN_DIR) + "/vantor", "station"};
      words.insert(words.end(), r.arguments.begin(), r.arguments.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string cmdline;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
      cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (cmdline.rfind(r.expected, 0) == 0 && catches(pid, SIGTERM)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(cmdline.substr(0, r.expected.size()), r.expected) << "vantor station runs vantor-gui station";
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_FALSE(fs::exists(log)) << "no device was served";
}

TEST(GuiProgram, UnknownOptionIsAUsageError) {
  const std::string cmd = std::string(VANTOR_BIN_DIR) + "/vantor-gui --bogus 2>/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
