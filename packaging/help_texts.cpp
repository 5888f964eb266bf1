/*
 * Runs a program to capture its help text and picks out the command lines of an overview. helpOf
 * forks and sends the child's standard output into a pipe. The child runs execv on the first word
 * as a path, with no PATH search. The parent reads until end of file, then waits for the child and
 * checks its status. commandLines scans the text line by line for the indented program name.
 */
#include "packaging/help_texts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vantor::packaging {

// The standard output of `program args...`, which must end with status 0.
std::string helpOf(const std::vector<std::string>& command) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    // execv needs a null-terminated array of char*. The strings in command outlive the call.
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reading stops at end of file, once every copy of the write end is closed. EINTR is retried,
  // and any other error keeps what has been read so far.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string line;
  for (const auto& a : command) line += (line.empty() ? "" : " ") + a;
  // If execv fails, the child exits with 127, and this throws.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("'" + line + "' failed");
  if (text.empty()) throw std::runtime_error("'" + line + "' printed nothing");
  return text;
}

// Commands of an overview: "  NAME COMMAND ..." lines.
std::vector<std::pair<std::string, std::string>> commandLines(const std::string& help, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> commands;  // (line text, command)
  const std::string lead = "  " + name + " ";
  std::size_t at = 0;
  while (at < help.size()) {
    std::size_t end = help.find('\n', at);
    if (end == std::string::npos) end = help.size();
    const std::string line = help.substr(at, end - at);
    at = end + 1;
    // With name "vantor", the line "  vantor codec encode IN" gives ("vantor codec encode IN",
    // "codec"). Lines such as "  vantor --simulate" are skipped at the next check.
    if (line.rfind(lead, 0) != 0 || line.size() <= lead.size()) continue;
    const char first = line[lead.size()];
    if (first == ' ' || first == '-') continue;
    const std::string rest = line.substr(lead.size());
    commands.emplace_back(line.substr(2), rest.substr(0, rest.find(' ')));
  }
  return commands;
}

}  // namespace vantor::packaging
