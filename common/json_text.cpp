#include "common/json_text.h"

#include <cstdio>

namespace vantor::common {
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
  // The lead byte keeps its low 7-n bits: 0xE2 with n = 3 keeps 0xE2 & 0x0F = 0x2.
  unsigned code = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  // Refuses overlong forms (below min), values past U+10FFFF and UTF-16 surrogates; E0 80 80
  // decodes to 0, below 0x800, and is refused.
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
    // Control characters are caught before the UTF-8 check, since utf8Length would accept them as
    // one-byte sequences.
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

std::string jsonText(const JsonObject& value) {
  switch (value.type()) {
    case JsonObject::value_t::object: {
      std::string out = "{";
      for (const auto& [name, field] : value.items()) {
        // out.size() > 1 means something follows the opening bracket, so a comma goes before every
        // entry but the first.
        out += (out.size() > 1 ? "," : "") + jsonString(name) + ":" + jsonText(field);
      }
      return out + "}";
    }
    case JsonObject::value_t::array: {
      std::string out = "[";
      for (const auto& element : value) out += (out.size() > 1 ? "," : "") + jsonText(element);
      return out + "]";
    }
    case JsonObject::value_t::string: return jsonString(value.get_ref<const std::string&>());
    default: return value.dump();  // numbers, true, false, null
  }
}

}  // namespace vantor::common
