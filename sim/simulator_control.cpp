// The control socket of the simulator: one command per line, one reply line each.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "sim/simulator.h"

namespace vantor::sim {

// Reads what is available without blocking, adds it to the connection's pending text and answers
// every complete line in order; a line without its newline yet stays in pending until a later read
// completes it.
void Simulator::readControl(Connection& c) {
  char chunk[4096];
  const ssize_t n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  // A read that would block or was interrupted is not an end: the connection stays open for the
  // next readiness event.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Zero bytes means the peer closed; any other receive error ends the connection as well.
  if (n <= 0) {
    endConnection(c, false);
    return;
  }
  c.pending.append(chunk, std::size_t(n));
  std::size_t end;
  // The loop stops as soon as the connection's fd is no longer valid, so no further line is
  // answered on an ended connection.
  while (c.fd >= 0 && (end = c.pending.find('\n')) != std::string::npos) {
    std::string line = c.pending.substr(0, end);
    c.pending.erase(0, end + 1);
    // CRLF line ends are accepted: "ping\r\n" is handled as "ping".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string error;
    const auto command = parseControl(line, error);
    // Every reply is one line: apply's text, or "error " followed by the reason parseControl gave.
    const std::string reply = (command ? apply(*command) : "error " + error) + "\n";
    // Replies are short; a client that does not read them loses them.
    send(c.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Control connections are independent of the device: a "quit" ends the loop after replying.
  }
  // After the loop pending holds only an unfinished line; more than 65536 bytes of it without a
  // newline ends the connection instead of growing the buffer.
  if (c.pending.size() > 65536) endConnection(c, false);
}

// Applies one parsed command to the simulator's state and returns its reply text without a line
// end.
std::string Simulator::apply(const ControlCommand& command) {
  switch (command.verb) {
    case ControlCommand::Ping:
      return "ok";
    case ControlCommand::Present:
      // Logs only on the change from absent to present, so repeated commands log once.
      if (!present_) log("plugged in");
      present_ = true;
      return "ok";
    case ControlCommand::Absent:
    case ControlCommand::Unplug:
      log("unplugged");
      unplug();
      return "ok";
    case ControlCommand::UnplugAfter:
      // A count of 0 unplugs at once; any other count is stored in unplugAfter_ instead.
      if (command.count == 0) {
        unplug();
      } else {
        unplugAfter_ = command.count;
      }
      return "ok";
    case ControlCommand::Refuse:
      // Any negative count is kept as -1 (e.g. -5 becomes -1, 3 stays 3); a count of 0 then
      // removes the entry again, acting like Allow.
      refused_[command.pipe] = command.count < 0 ? -1 : command.count;
      if (command.count == 0) refused_.erase(command.pipe);
      return "ok";
    case ControlCommand::Allow:
      refused_.erase(command.pipe);
      return "ok";
    case ControlCommand::Stall:
      stalled_ = true;
      return "ok";
    case ControlCommand::StallAfter:
      if (command.count == 0) {
        stalled_ = true;
      } else {
        stallAfter_ = command.count;
      }
      return "ok";
    case ControlCommand::FailWrite:
      failWrite_ = command.count;
      return "ok";
    case ControlCommand::Slow:
      slowMs_ = command.count;
      return "ok";
    case ControlCommand::Rate:
      rateBytesPerSecond_ = command.count;
      return "ok";
    case ControlCommand::Resume:
      stalled_ = false;
      return "ok";
    case ControlCommand::Say:
      sendConsole(command.text);
      // The command succeeds either way; "console=0" tells the client that console_ was false.
      return console_ ? "ok" : "ok console=0";
    case ControlCommand::Status: {
      int open = 0;
      // Counts only open connections that are not control ones: two device connections plus this
      // control connection give connections=2.
      for (const auto& c : connections_) open += c.fd >= 0 && c.endpoint != Endpoint::Control;
      return "ok present=" + std::to_string(int(present_)) + " stalled=" + std::to_string(int(stalled_)) +
             " console=" + std::to_string(int(console_)) + " transfers=" + std::to_string(transfers_) +
             " connections=" + std::to_string(open);
    }
    case ControlCommand::Quit:
      quit_ = true;
      return "ok";
  }
  // Reached only for a verb value that no case above covers.
  return "error unknown command";
}

}  // namespace vantor::sim
