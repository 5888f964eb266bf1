#include "cli/progress_json.h"

#include <cstring>

namespace vantor::cli {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u >= 0x7F) {
          // Texts are single-byte: bytes above ASCII are given as U+0080..U+00FF, so that every
          // line is valid JSON in UTF-8 whatever the text holds.
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void JsonProgress::line(const std::string& fields) {
  std::fprintf(out_, "{\"command\":%s,%s}\n", jsonString(command_).c_str(), fields.c_str());
  std::fflush(out_);
}

void JsonProgress::progress(long position, const std::string& slot) {
  std::string fields = "\"event\":\"progress\"";
  if (!slot.empty()) fields += ",\"slot\":" + jsonString(slot);
  line(fields + ",\"position\":" + std::to_string(position));
}

void JsonProgress::message(const std::string& text, bool error) {
  line(std::string("\"event\":\"message\",\"level\":") + (error ? "\"error\"" : "\"info\"") +
       ",\"text\":" + jsonString(text));
}

bool wantsJsonProgress(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--progress=json") == 0) return true;
    if (std::strcmp(argv[i], "--progress") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "json") == 0) return true;
  }
  return false;
}

}  // namespace vantor::cli
