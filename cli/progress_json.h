// --progress=json: a long command (download, voice, image) writes one JSON object per line on
// standard error for each progress step and each message, and nothing else there, so that a
// production line can follow several stations:
//
//   {"command":"download","event":"progress","slot":"F/W","position":51}
//   {"command":"voice","event":"progress","position":45}
//   {"command":"image","event":"message","level":"error","text":"Tmp File could not be opened !\n"}
//
// "position" is the panel's progress value (0 to 100; a download's small payloads can report
// more, as the panel's bar does); "level" is "info" or "error"; "text" is the panel's message
// as it is. Exit statuses do not change.
#pragma once

#include <cstdio>
#include <string>

namespace vantor::cli {

class JsonProgress {
 public:
  JsonProgress(std::FILE* out, std::string command) : out_(out), command_(std::move(command)) {}

  void progress(long position, const std::string& slot = "");
  void message(const std::string& text, bool error);

 private:
  void line(const std::string& fields);
  std::FILE* out_;
  std::string command_;
};

// The text as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

// Whether argv[1..] asks for --progress=json (or "--progress json"); a usage error (before the
// command's own parse) can then be written as JSON too.
bool wantsJsonProgress(int argc, char** argv);

}  // namespace vantor::cli
