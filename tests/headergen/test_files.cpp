/*
 * Builds inputs and runs programs for the conversion tests: pseudo-random but repeatable bytes,
 * single Intel HEX record lines with correct checksums, a child process whose standard output and
 * error are captured through temporary files, a PATH lookup and a little-endian field read. The
 * functions are independent of each other. runProgram uses readBytes from the shared support
 * header to collect what the child wrote.
 */
#include "test_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace vantor::test {




bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

// A xorshift generator whose bytes are the low 8 bits of each state. The seed is multiplied and
// offset by one, so seed 0 starts at state 1; an all-zero state would stay zero forever.
Bytes patternBytes(std::size_t count, std::uint32_t seed) {
  Bytes bytes(count);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

// Lays out count, address high byte, address low byte, type, the data, then the checksum. The
// checksum is the negated byte sum, so all record bytes add to 0 modulo 256. An empty type 1
// record sums to 1 and gets FF, giving ":00000001FF".
std::string hexRecord(std::uint8_t type, std::uint16_t address, const Bytes& data) {
  Bytes record = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                  static_cast<std::uint8_t>(address), type};
  record.insert(record.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (auto b : record) sum = static_cast<std::uint8_t>(sum + b);
  record.push_back(static_cast<std::uint8_t>(-sum));
  std::string line = ":";
  char pair[3];
  for (auto b : record) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    line += pair;
  }
  return line;
}

// The child's descriptors 1 and 2 are redirected onto two mkstemp files. posix_spawnp searches
// PATH and runs no shell. Death by a signal gives 128 plus its number. If the spawn fails,
// exitCode stays -1 and both texts come back empty.
RunResult runProgram(const std::vector<std::string>& argv) {
  char outName[] = "/tmp/vantor-hg-outXXXXXX";
  char errName[] = "/tmp/vantor-hg-errXXXXXX";
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  RunResult result;
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(outFd);
  ::close(errFd);
  // The files are read only after the child has been waited for and both descriptors are closed,
  // so all output is in them. They are then removed.
  const Bytes out = readBytes(outName);
  const Bytes err = readBytes(errName);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  ::unlink(outName);
  ::unlink(errName);
  return result;
}

// Tries each colon-separated PATH entry with the name appended and accepts the first executable
// one. The <= condition also tries a trailing empty entry, which becomes "/name".
bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// bytes.at throws std::out_of_range when fewer than four bytes remain after at.
std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at)) | static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 |
         static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

}  // namespace vantor::test
