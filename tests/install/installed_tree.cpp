/*
 * Helpers for running installed programs outside the build tree. They build an `env -i` prefix,
 * read dynamic-section entries from `readelf -d` output, pick command names out of a help text,
 * and start a simulator child that is stopped on destruction. The simulator constructor returns
 * only once the child has created `dir/ready`.
 */
#include "tests/install/installed_tree.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vantor::test {

std::string cleanEnvironment(const std::string& home, const std::vector<std::string>& extra) {
  // `env -i` drops every inherited variable; each extra assignment is appended unquoted after a
  // space.
  std::string command = "env -i PATH=/usr/bin:/bin HOME=" + home + " LANG=C.UTF-8";
  for (const auto& e : extra) command += " " + e;
  return command;
}

namespace {
std::vector<std::string> dynamicEntries(const std::string& elf, const std::string& tag) {
  TempDir scratch;
  const ProgramRun run = runProgram("readelf -d " + elf, scratch.path().string());
  std::vector<std::string> values;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Keeps only lines tagged "(TAG)" and takes the text between the first '[' and the last ']',
    // so "(NEEDED) Shared library: [libc.so.6]" yields "libc.so.6".
    if (line.find("(" + tag + ")") == std::string::npos) continue;
    const auto open = line.find('[');
    const auto close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos) values.push_back(line.substr(open + 1, close - open - 1));
  }
  return values;
}
}  // namespace

std::string runpathOf(const std::string& elf) {
  const auto values = dynamicEntries(elf, "RUNPATH");
  // Only the first RUNPATH entry is returned.
  return values.empty() ? "" : values.front();
}

std::vector<std::string> neededOf(const std::string& elf) { return dynamicEntries(elf, "NEEDED"); }

std::vector<std::string> vantorCommands(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // "  vantor " is 9 characters, so index 9 must start a word; "  vantor" alone fails the prefix
    // test, and a name beginning with '-' such as "--simulate" is dropped below.
    if (line.rfind("  vantor ", 0) != 0 || line.size() < 10 || line[9] == ' ') continue;
    std::istringstream words(line.substr(9));
    std::string name;
    words >> name;
    if (!name.empty() && name[0] != '-') commands.push_back(name);
  }
  return commands;
}

InstalledSimulator::InstalledSimulator(const std::string& program, const std::string& dir) : dir_(dir) {
  pid_ = ::fork();
  if (pid_ == 0) {
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--dir"),
                          const_cast<char*>(dir.c_str()), const_cast<char*>("--quiet"), nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    ::execve(program.c_str(), argv, envp);
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(dir + "/ready")) {
    int status = 0;
    // An already-reaped child gets pid -1 so the destructor does not signal a stale pid.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the installed q8nv-sim ended at start");
    }
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the installed q8nv-sim is not ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

InstalledSimulator::~InstalledSimulator() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

}  // namespace vantor::test
