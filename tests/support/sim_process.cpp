/*
 * Starts the q8nv-sim program as a forked child in a fresh temporary folder and waits until it
 * creates a "ready" file there. Only then does it point this process's environment at the folder,
 * so the library the tests load reaches the simulator through the sim or usb backend. setEnv
 * records each variable's earlier value once in savedEnv_, and the destructor's restoreEnv puts it
 * back before stop ends the child and the folder is removed. Control goes through command, one
 * Unix socket connection per line, and the other control methods only build their line. Results
 * are read back from the folder's journal.log and flash files.
 */
#include "tests/support/sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/sha256.h"

#ifndef VANTOR_SIM_PROGRAM
#error "VANTOR_SIM_PROGRAM must name the q8nv-sim program"
#endif

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

std::runtime_error failure(const std::string& what) {
  return std::runtime_error("SimProcess: " + what);
}

std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/q8nv-test-XXXXXX";
  // Socket names are short: fall back to /tmp when TMPDIR is long.
  if (pattern.size() > 80) pattern = "/tmp/q8nv-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created path.
  if (mkdtemp(pattern.data()) == nullptr) throw failure("cannot make a temporary folder");
  return pattern;
}

}  // namespace

bool usbRoad() {
  const char* road = std::getenv("VANTOR_TEST_ROAD");
  return road != nullptr && std::strcmp(road, "usb") == 0;
}

std::string simDeviceNamed(const std::string& serial) {
  return std::string(usbRoad() ? "1-1" : "sim-1") + (serial.empty() ? ", no serial" : ", serial " + serial);
}

SimProcess::SimProcess() : SimProcess(Options{}) {}

SimProcess::SimProcess(const Options& options) : dir_(makeTempDir()) {
  // Our programs ignore SIGPIPE, so a vanished device makes a write fail; tests do the same.
  signal(SIGPIPE, SIG_IGN);
  // argv points into the strings of args, built before the fork so the child only execs.
  std::vector<std::string> args = {VANTOR_SIM_PROGRAM, "--dir", dir_, "--quiet", "--console-interval",
                                   std::to_string(options.consoleIntervalMs)};
  if (!options.present) args.push_back("--absent");
  if (!options.serial.empty()) {
    args.push_back("--serial");
    args.push_back(options.serial);
  }
  if (options.busyWaitMs >= 0) {
    args.push_back("--busy-wait");
    args.push_back(std::to_string(options.busyWaitMs));
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw failure("fork failed");
  if (pid_ == 0) {
    // A test that dies leaves no simulator behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The simulator's own stdout line is not wanted in test output.
    const int null = open("/dev/null", O_WRONLY);
    // stderr is left alone, so the simulator's errors still reach the test output.
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execv takes the program path as given, with no PATH search. Its failure shows as exit 127,
    // which waitReady reports as an ended simulator.
    execv(argv[0], argv.data());
    _exit(127);
  }
  try {
    // A throwing constructor gets no destructor call, so the child and the folder are cleaned up
    // here. When waitReady has already reaped the child, pid_ is -1 and stop returns at once.
    waitReady();
  } catch (...) {
    stop();
    std::filesystem::remove_all(dir_);
    throw;
  }
  if (usbRoad()) {
    // Through librz8usb's real-device backend and the libusb stand-in, which forwards to us.
    const char* path = std::getenv("LD_LIBRARY_PATH");
    // Only the text "fakeusb" somewhere in LD_LIBRARY_PATH is checked. No variable has been set
    // yet, so there is nothing to restore.
    if (path == nullptr || std::strstr(path, "fakeusb") == nullptr) {
      stop();
      throw failure("the usb road needs the libusb stand-in first on LD_LIBRARY_PATH");
    }
    setEnv("RZ8USB_BACKEND", "usb");
    // One device at bus path 1-1; its serial string, when it has one, as the simulator's.
    if (options.serial.empty()) setEnv("FAKEUSB_SIM_DIR", dir_);
    else setEnv("FAKEUSB_DEVICES", "1-1=" + dir_ + ",serial=" + options.serial);
  } else {
    setEnv("RZ8USB_BACKEND", "sim");
  }
  // This variable is set on both roads.
  setEnv("Q8NV_SIM_DIR", dir_);
  if (options.sendTimeoutMs > 0) setEnv("RZ8USB_SEND_TIMEOUT_MS", std::to_string(options.sendTimeoutMs));
  if (options.recvTimeoutMs > 0) setEnv("RZ8USB_RECV_TIMEOUT_MS", std::to_string(options.recvTimeoutMs));
}

SimProcess::~SimProcess() {
  // The environment is restored first, while stop can still wait up to about 5 s.
  restoreEnv();
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void SimProcess::waitReady() {
  // Polls every 5 ms for the "ready" file the simulator creates in dir_.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (access((dir_ + "/ready").c_str(), F_OK) == 0) return;
    int status = 0;
    // A child that already exited is reaped here and pid_ is cleared, so stop skips it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw failure("q8nv-sim ended before it was ready (status " + std::to_string(status) + ")");
    }
    std::this_thread::sleep_for(5ms);
  }
  throw failure("q8nv-sim not ready within 10 s");
}

int SimProcess::stop() {
  // pid_ <= 0 means the child was never started or is already reaped.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  // After SIGTERM it allows 500 polls of 10 ms, about 5 s, then sends SIGKILL and blocks until the
  // child is reaped.
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

void SimProcess::setEnv(const char* name, const std::string& value) {
  // Only the first call for a name records the old value (nullopt when unset). Repeated calls
  // therefore still restore the value from before the simulator.
  if (savedEnv_.find(name) == savedEnv_.end()) {
    const char* old = std::getenv(name);
    savedEnv_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  setenv(name, value.c_str(), 1);
}

void SimProcess::restoreEnv() {
  for (const auto& [name, value] : savedEnv_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // Clearing makes a second restoreEnv do nothing.
  savedEnv_.clear();
}

std::string SimProcess::command(const std::string& line) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw failure("socket failed");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir_ + "/control";
  // The zeroed address and the size - 1 limit keep sun_path terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Five-second timeouts keep a stalled simulator from hanging the test. A timed-out recv ends the
  // read with a partial reply, which then fails the "ok" check.
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw failure("cannot reach the control socket for '" + line + "'");
  }
  const std::string request = line + "\n";
  std::string reply;
  // MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE. A short send leaves reply empty,
  // which counts as a failure.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char c;
    while (recv(fd, &c, 1, 0) == 1 && c != '\n') reply += c;
  }
  close(fd);
  // Any reply starting with "ok" is returned whole, including the fields after it.
  if (reply.rfind("ok", 0) != 0) {
    int status = 0;
    // Checking whether the simulator has ended gives a clearer message than an empty reply would.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw failure("q8nv-sim has ended (status " + std::to_string(status) + ") before '" + line + "'");
    }
    throw failure("'" + line + "' answered '" + reply + "'");
  }
  return reply;
}

void SimProcess::refuse(const std::string& pipe, int count) {
  // A negative count leaves the number out, e.g. "refuse PIPE00", which the parser reads as count
  // -1.
  command(count < 0 ? "refuse " + pipe : "refuse " + pipe + " " + std::to_string(count));
}

void SimProcess::say(const std::string& text) {
  std::string escaped;
  // Backslashes are doubled first so that later escapes stay unambiguous. "a\r\nb\\c  d" becomes
  // the line the parser test decodes back.
  for (char c : text) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\r') escaped += "\\r";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  command("say " + escaped);
}

std::map<std::string, std::string> SimProcess::status() {
  std::istringstream fields(command("status"));
  std::map<std::string, std::string> out;
  std::string field;
  // Words without '=', such as the leading "ok", are skipped.
  while (fields >> field) {
    const auto eq = field.find('=');
    if (eq != std::string::npos) out[field.substr(0, eq)] = field.substr(eq + 1);
  }
  return out;
}

std::vector<std::string> SimProcess::journalLines() const {
  std::ifstream in(dir_ + "/journal.log");
  std::vector<std::string> lines;
  std::string line;
  // A line still being written has no line end yet: only complete lines count.
  while (std::getline(in, line)) {
    // getline sets eof only on a last line without '\n', so a partly written line is dropped while
    // every terminated line is kept.
    if (!in.eof()) lines.push_back(line);
  }
  return lines;
}

std::vector<SimTransfer> SimProcess::transfers() const {
  std::vector<SimTransfer> out;
  for (const auto& line : journalLines()) {
    // A terminated line that does not parse throws instead of being skipped.
    auto parsed = parseJournalLine(line);
    if (!parsed) throw failure("bad journal line: " + line);
    out.push_back(std::move(*parsed));
  }
  return out;
}

std::vector<SimTransfer> SimProcess::waitForTransfers(std::size_t count,
                                                      std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The whole journal is re-read and re-parsed every 5 ms.
    auto list = transfers();
    if (list.size() >= count) return list;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw failure("journal holds " + std::to_string(list.size()) + " transfers, expected " +
                    std::to_string(count));
    }
    std::this_thread::sleep_for(5ms);
  }
}

std::string SimProcess::flashFile(int kind) const {
  // Kinds 1 to 3 have fixed names. Kind 7, for example, maps to "flash/kind-7.bin".
  switch (kind) {
    case 1: return dir_ + "/flash/eflash.bin";
    case 2: return dir_ + "/flash/serial.bin";
    case 3: return dir_ + "/flash/nand.bin";
    default: return dir_ + "/flash/kind-" + std::to_string(kind) + ".bin";
  }
}

std::vector<std::uint8_t> SimProcess::readFlash(int kind, std::uint32_t address, std::size_t length) const {
  std::vector<std::uint8_t> bytes(length, 0);
  const int fd = open(flashFile(kind).c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file reads as all zeros, like never-written bytes.
  if (fd < 0) return bytes;
  // For kind 3 the address counts 512-byte pages, so address 2 means offset 1024. Other kinds take
  // byte addresses.
  const off_t offset = kind == 3 ? off_t(address) * 512 : off_t(address);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, bytes.data() + done, length - done, offset + off_t(done));
    // pread returns 0 past the end of the file, and the rest of bytes stays 0.
    if (n <= 0) break;
    done += std::size_t(n);
  }
  close(fd);
  return bytes;
}

std::string sha256Hex(const void* data, std::size_t length) { return common::Sha256::hex(data, length); }

}  // namespace vantor::test
