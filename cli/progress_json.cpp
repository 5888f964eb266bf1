#include "cli/progress_json.h"

#include <cstring>
#include <vector>

#include "common/input_file.h"
#include "common/sha256.h"

namespace vantor::cli {
namespace {

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0 when it is not one.
std::size_t utf8Length(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  std::size_t n;
  unsigned min;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  unsigned code = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = bytes[i];
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    const std::size_t n = c < 0x20 ? 0 : utf8Length(bytes + i, text.size() - i);
    if (n == 0) {
      // A control character, or a byte that is no UTF-8: read as U+0000..U+00FF.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out + "\"";
}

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
