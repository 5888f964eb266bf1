/*
 * Loads a minisign secret key. The file's size is checked before it is read. readSecretKey gets a
 * password callback that tries the environment variable first, then the terminal. The read bytes
 * are wiped, and on failure the problem names the file, with a hint when no terminal could be
 * asked.
 */
#include "cli/signing_key.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "common/input_file.h"

namespace vantor::cli {
namespace {

// A secret key file longer than this is no key file.
constexpr std::uint64_t kKeyFileLimit = 64 * 1024;

// Asks for the password on the controlling terminal with its echo off; nullopt when there is
// no terminal.
std::optional<std::string> askPassword(const std::string& path) {
  // /dev/tty reaches the terminal even when standard input and output are redirected; O_NOCTTY
  // keeps it from becoming the controlling terminal.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) return std::nullopt;
  const std::string prompt = "Password of the secret key " + path + ": ";
  (void)!::write(tty, prompt.data(), prompt.size());
  termios saved{};
  // When tcgetattr fails, the password is still read, but echo is left unchanged.
  const bool terminal = ::tcgetattr(tty, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL keeps the final newline echoed, so the cursor moves on after the hidden entry.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  std::string password;
  char c = 0;
  // Reading stops at a newline or at end of input or error; '\r' is dropped so CRLF input works.
  while (::read(tty, &c, 1) == 1 && c != '\n') {
    if (c != '\r') password += c;
  }
  if (terminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  ::close(tty);
  return password;
}

}  // namespace

std::unique_ptr<bundle::minisign::SecretKey> readSigningKey(const std::string& path, std::string& problem) {
  common::FileError error;
  const auto length = common::inputFileLength(path, error);
  std::vector<std::uint8_t> bytes;
  // The size is checked before reading, so a file over 64 KiB is never loaded.
  if (length && *length > kKeyFileLimit) {
    problem = path + ": it is longer than a secret key file can be";
    return nullptr;
  }
  if (!length || !common::readInputFile(path, bytes, &error)) {
    problem = error.message();
    return nullptr;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool noTerminal = false;
  const auto password = [&]() -> std::optional<std::string> {
    if (const char* given = std::getenv(kKeyPasswordVariable); given != nullptr) return std::string(given);
    auto asked = askPassword(path);
    // Set only when the terminal was tried and could not be opened; it adds the hint below.
    noTerminal = !asked;
    return asked;
  };
  std::string why;
  auto key = bundle::minisign::readSecretKey(text, password, why);
  // The key file's contents are wiped once parsed; explicit_bzero is not dropped as a dead store.
  explicit_bzero(bytes.data(), bytes.size());
  if (!key) {
    problem = path + ": " + why;
    if (noTerminal) problem += std::string(" (no terminal to ask on; ") + kKeyPasswordVariable + " gives it to a script)";
  }
  return key;
}

}  // namespace vantor::cli
