/*
 * Makes a private directory under /tmp, forks socat to join two raw pseudo-terminals whose paths
 * appear there as the links "ours" and "peer", waits up to 10 s for both links, then opens the
 * peer side; ok() is true only if that open succeeded. send writes through the peer descriptor,
 * and the destructor closes it, terminates and reaps socat, and removes both links and the
 * directory.
 */
#include "socat_pair.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

SocatPair::SocatPair() {
  char templ[] = "/tmp/vantor-pty-XXXXXX";
  if (!::mkdtemp(templ)) return;
  dir_ = templ;
  a_ = dir_ + "/ours";
  b_ = dir_ + "/peer";
  pid_ = ::fork();
  // In the child, exec replaces the process with socat; if socat cannot be started, the child
  // exits with 127 and the links never appear.
  if (pid_ == 0) {
    const std::string left = "pty,raw,echo=0,link=" + a_;
    const std::string right = "pty,raw,echo=0,link=" + b_;
    ::execlp("socat", "socat", left.c_str(), right.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat st {};
  while (std::chrono::steady_clock::now() < deadline) {
    if (::stat(a_.c_str(), &st) == 0 && ::stat(b_.c_str(), &st) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // If the deadline passed without the links, this open fails and ok_ stays false.
  peerFd_ = ::open(b_.c_str(), O_RDWR | O_NOCTTY);
  ok_ = peerFd_ >= 0;
}

SocatPair::~SocatPair() {
  if (peerFd_ >= 0) ::close(peerFd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    ::unlink(a_.c_str());
    ::unlink(b_.c_str());
    ::rmdir(dir_.c_str());
  }
}

bool SocatPair::send(const std::string& bytes) {
  return ::write(peerFd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}
