#include "cli/progress_json.h"

#include <cstring>
#include <vector>

#include "common/input_file.h"
#include "common/sha256.h"

namespace vantor::cli {

void JsonProgress::line(const std::string& fields) {
  std::fprintf(out_, "{\"command\":%s,%s}\n", jsonString(command_).c_str(), fields.c_str());
  std::fflush(out_);
}

void JsonProgress::progress(long position, const std::string& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto last = positions_.find(slot);
  if (last != positions_.end() && last->second == position) return;
  positions_[slot] = position;
  std::string fields = "\"event\":\"progress\"";
  if (!slot.empty()) fields += ",\"slot\":" + jsonString(slot);
  line(fields + ",\"position\":" + std::to_string(position));
}

void JsonProgress::message(const std::string& text, bool error, const std::string& slot) {
  std::string fields = std::string("\"event\":\"message\",\"level\":") + (error ? "\"error\"" : "\"info\"");
  if (!slot.empty()) fields += ",\"slot\":" + jsonString(slot);
  std::lock_guard<std::mutex> lock(mutex_);
  line(fields + ",\"text\":" + jsonString(text));
}

void JsonProgress::result(const JsonResult& r) {
  std::string fields = "\"event\":\"result\"";
  if (!r.slot.empty()) fields += ",\"slot\":" + jsonString(r.slot);
  fields += ",\"file\":" + jsonString(r.file) + ",\"ok\":" + (r.ok ? "true" : "false");
  if (r.bytes >= 0) fields += ",\"bytes\":" + std::to_string(r.bytes);
  if (!r.sha256.empty()) fields += ",\"sha256\":" + jsonString(r.sha256);
  if (!r.ok) fields += ",\"reason\":" + jsonString(r.reason);
  if (!r.extra.empty()) fields += "," + r.extra;
  std::lock_guard<std::mutex> lock(mutex_);
  line(fields);
}

void JsonProgress::text(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  line("\"event\":\"text\",\"text\":" + jsonString(text));
}

void JsonProgress::event(const std::string& name, const std::string& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  line("\"event\":" + jsonString(name) + (fields.empty() ? "" : "," + fields));
}

JsonResult writtenFileResult(const std::string& path, const std::string& shownAs) {
  JsonResult r;
  r.file = shownAs;
  std::vector<std::uint8_t> bytes;
  common::FileError error;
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
    if (std::strcmp(argv[i], "--progress") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "json") == 0) return true;
  }
  return false;
}

}  // namespace vantor::cli
