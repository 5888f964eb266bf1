// --progress=json: a long command writes one JSON object per line on standard error for each
// progress step, each message and each result, and nothing else there, so that a production
// line can follow several stations:
//
//   {"command":"download","event":"progress","slot":"F/W","position":51}
//   {"command":"download","event":"message","level":"error","slot":"GPS DB","text":"No HDR file!"}
//   {"command":"download","event":"result","slot":"F/W","file":"fw.hdr","ok":true,"bytes":40000,"sha256":"..."}
//   {"command":"voice","event":"progress","position":45}
//
// "position" is the panel's progress value (0 to 100; a download's small payloads can report
// more, as the panel's bar does), written only when it changes; "level" is "info" or "error";
// "text" is the message as the panel shows it. A result ends each slot or file: "ok", the bytes
// and the SHA-256 of what was written or sent, and "reason" when it failed. A download from a
// release bundle begins with a "bundle" event, and its results end with the same three fields:
//
//   {"command":"download","event":"bundle","bundle":"rel.zip","label":"Q8-NV 4.2 EU","bundleSha256":"..."}
//
// Texts are UTF-8: valid UTF-8 passes through, any other byte is written as \u00XX. Lines are
// written whole under one lock, so threads may share the writer.
#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "common/json_text.h"

namespace vantor::cli {

// What ended a slot or a file.
struct JsonResult {
  std::string slot;    // a download slot's label, or empty
  std::string file;    // the file written or sent
  bool ok = false;
  long long bytes = -1;  // -1: not known
  std::string sha256;  // empty: not known
  std::string reason;  // why it failed
  common::JsonObject extra = common::JsonObject::object();  // further fields, written last
};

// The result of a file a command has written, read back as it is on disk (its bytes and
// SHA-256, or why it cannot be read); `shownAs` is the name the event gives it.
JsonResult writtenFileResult(const std::string& path, const std::string& shownAs);

class JsonProgress {
 public:
  JsonProgress(std::FILE* out, std::string command) : out_(out), command_(std::move(command)) {}

  void progress(long position, const std::string& slot = "");
  void message(const std::string& text, bool error, const std::string& slot = "");
  void result(const JsonResult& result);
  // One line of text a command passes on (the device console), without its line end.
  void text(const std::string& line);
  // Any other event, with further fields.
  void event(const std::string& name, const common::JsonObject& fields = common::JsonObject::object());

 private:
  // Writes {"command":...,"event":NAME, fields...}; the caller holds mutex_.
  void line(const std::string& event, const common::JsonObject& fields);
  std::FILE* out_;
  std::string command_;
  std::mutex mutex_;
  std::map<std::string, long> positions_;  // the last position written, per slot
};

// The text as a JSON string literal, quotes included.
using common::jsonString;

// Whether argv[1..] asks for --progress=json (or "--progress json"); a usage error (before the
// command's own parse) can then be written as JSON too.
bool wantsJsonProgress(int argc, char** argv);

}  // namespace vantor::cli
