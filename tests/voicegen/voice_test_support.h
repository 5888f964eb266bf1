// Helpers of the voice generator tests: a scratch folder, file bytes, recorders standing in for
// the voice data panel and its message boxes, and a way to run the command line.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "voicegen/voice_job_panel.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::voicegen::test {

using Bytes = std::vector<std::uint8_t>;

using TempDir = vantor::test::TempDir;
using vantor::test::readBytes;
using vantor::test::readText;
using vantor::test::writeBytes;




// n bytes whose value j is (seed + j) & 0xff.
inline Bytes pattern(std::size_t n, int seed) {
  Bytes b(n);
  for (std::size_t j = 0; j < n; ++j) b[j] = static_cast<std::uint8_t>(seed + static_cast<int>(j));
  return b;
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// "\n" line ends as the table source file writes them.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Stands in for the voice data panel: records the job's message boxes, and its reports as
// "ok off", "progress 80", "finished 2", "ok on".
class RecordingPanel : public voicegen::VoiceJobPanel {
 public:
  void showMessage(const std::string& text) override { add(messages_, text); }
  void setOkEnabled(bool enabled) override { add(events_, enabled ? "ok on" : "ok off"); }
  void setProgress(int percent) override { add(events_, "progress " + std::to_string(percent)); }
  void jobFinished(int fileCount) override { add(events_, "finished " + std::to_string(fileCount)); }
  std::vector<std::string> messages() const { return copy(messages_); }
  std::vector<std::string> events() const { return copy(events_); }

 private:
  void add(std::vector<std::string>& to, const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    to.push_back(what);
  }
  std::vector<std::string> copy(const std::vector<std::string>& from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return from;
  }
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::vector<std::string> events_;
};

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `args` in `dir` with `env` ("NAME=value" words) put in front; a guard time-out of
// 120 s turns a hang into a failure.
inline CommandResult runCommand(const std::string& dir, const std::vector<std::string>& env,
                                const std::vector<std::string>& args) {
  const std::string outFile = dir + "/.cmd_out", errFile = dir + "/.cmd_err";
  std::string line = "cd " + shellQuote(dir) + " && env";
  for (const auto& e : env) line += " " + shellQuote(e);
  line += " timeout 120";
  for (const auto& a : args) line += " " + shellQuote(a);
  line += " >" + shellQuote(outFile) + " 2>" + shellQuote(errFile);
  CommandResult r;
  const int raw = std::system(line.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readText(outFile);
  r.err = readText(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return r;
}

}  // namespace vantor::voicegen::test
