/*
 * Swaps file descriptor 2 for a pipe. A reader thread turns each line arriving there into a JSON
 * message event, which it writes to a duplicate of the real standard error. If any setup step
 * fails, the writer targets stderr directly and no thread runs.
 */
#include "cli/json_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vantor::cli {

JsonOutput::JsonOutput(std::string command) {
  int ends[2] = {-1, -1};
  // Text already buffered in stderr must reach the real standard error before descriptor 2 is
  // swapped.
  std::fflush(stderr);
  // The copy goes to descriptor 3 or above, clear of 0 to 2, and is not inherited by programs this
  // one starts.
  realFd_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (realFd_ >= 0) real_ = ::fdopen(realFd_, "w");
  if (real_ == nullptr || ::pipe2(ends, O_CLOEXEC) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
    // Nothing to pass on: the JSON goes to standard error as it is.
    if (ends[0] >= 0) ::close(ends[0]);
    if (ends[1] >= 0) ::close(ends[1]);
    if (real_ != nullptr) std::fclose(real_);
    else if (realFd_ >= 0) ::close(realFd_);
    real_ = nullptr;
    json_ = std::make_unique<JsonProgress>(stderr, std::move(command));
    return;
  }
  ::close(ends[1]);
  pipeRead_ = ends[0];
  json_ = std::make_unique<JsonProgress>(real_, std::move(command));
  reader_ = std::thread([this] { passOn(); });
}

JsonOutput::~JsonOutput() {
  if (real_ == nullptr) return;
  std::fflush(stderr);
  ::dup2(realFd_, STDERR_FILENO);  // closes the pipe's writing end: the reader sees its end
  reader_.join();
  ::close(pipeRead_);
  std::fclose(real_);
}

void JsonOutput::passOn() {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeRead_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    // A line cut between reads waits in `pending`. Each complete line becomes one event, without
    // its '\n'.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      json_->message(pending.substr(0, end), false);
      pending.erase(0, end + 1);
    }
  }
  // Text left without a final newline is still passed on.
  if (!pending.empty()) json_->message(pending, false);
}

}  // namespace vantor::cli
