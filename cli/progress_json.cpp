/*
 * Writes the JSON-lines events. Each public method builds its fields, takes the mutex and has
 * line() put "command" and "event" first, then write and flush one line. progress() drops repeats
 * per slot; writtenFileResult() reads a file back; wantsJsonProgress() scans raw argv.
 */
#include "cli/progress_json.h"

#include <cstring>
#include <vector>

#include "common/input_file.h"
#include "common/sha256.h"

namespace vantor::cli {

using common::JsonObject;

void JsonProgress::line(const std::string& event, const JsonObject& fields) {
  JsonObject object{{"command", command_}, {"event", event}};
  object.update(fields);
  std::fprintf(out_, "%s\n", common::jsonText(object).c_str());
  // Flushed after every line, so a process following the stream sees each event at once.
  std::fflush(out_);
}

void JsonProgress::progress(long position, const std::string& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto last = positions_.find(slot);
  // Example: progress(51, "F/W") twice writes one line; a later progress(52, "F/W") writes again.
  // Each slot, "" included, is tracked on its own.
  if (last != positions_.end() && last->second == position) return;
  positions_[slot] = position;
  JsonObject fields = JsonObject::object();
  if (!slot.empty()) fields["slot"] = slot;
  fields["position"] = position;
  line("progress", fields);
}

void JsonProgress::message(const std::string& text, bool error, const std::string& slot) {
  // The fields are built before the lock is taken; only the writing itself is serialized.
  JsonObject fields{{"level", error ? "error" : "info"}};
  if (!slot.empty()) fields["slot"] = slot;
  fields["text"] = text;
  std::lock_guard<std::mutex> lock(mutex_);
  line("message", fields);
}

void JsonProgress::result(const JsonResult& r) {
  JsonObject fields = JsonObject::object();
  if (!r.slot.empty()) fields["slot"] = r.slot;
  fields["file"] = r.file;
  fields["ok"] = r.ok;
  // The defaults, -1 bytes and an empty sha256, leave those fields out; "reason" appears only for
  // a failure.
  if (r.bytes >= 0) fields["bytes"] = r.bytes;
  if (!r.sha256.empty()) fields["sha256"] = r.sha256;
  if (!r.ok) fields["reason"] = r.reason;
  fields.update(r.extra);
  std::lock_guard<std::mutex> lock(mutex_);
  line("result", fields);
}

void JsonProgress::text(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  line("text", JsonObject{{"text", text}});
}

void JsonProgress::event(const std::string& name, const JsonObject& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  line(name, fields);
}

JsonResult writtenFileResult(const std::string& path, const std::string& shownAs) {
  JsonResult r;
  r.file = shownAs;
  std::vector<std::uint8_t> bytes;
  common::FileError error;
  // `reason` is taken even on success but is written only when `ok` is false.
  r.ok = common::readInputFile(path, bytes, &error);
  r.reason = error.reason();
  if (r.ok) {
    r.bytes = static_cast<long long>(bytes.size());
    r.sha256 = common::Sha256::hex(bytes.data(), bytes.size());
  }
  return r;
}

bool wantsJsonProgress(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--progress=json") == 0) return true;
    // The two-argument form needs a following argument, hence the bound check on i + 1.
    if (std::strcmp(argv[i], "--progress") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "json") == 0) return true;
  }
  return false;
}

}  // namespace vantor::cli
