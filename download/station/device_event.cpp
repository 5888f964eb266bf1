#include "download/station/device_event.h"

#include <cerrno>
#include <cstdlib>

namespace vantor::download::station {
namespace {

// Reads JSON text from `at`; each read moves `at` past what it took and says whether the text
// there was what it expects.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool atEnd() {
    blanks();
    return at_ == text_.size();
  }

  // A string literal, decoded into `out`.
  bool string(std::string& out) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    out.clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {  // a surrogate pair
            unsigned low = 0;
            if (!(take('\\') && at_ < text_.size() && text_[at_++] == 'u' && hex4(low)) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
          }
          utf8(code, out);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // Any value, its JSON text into `raw`.
  bool value(std::string& raw) {
    blanks();
    const std::size_t start = at_;
    if (!skipValue(0)) return false;
    raw = text_.substr(start, at_ - start);
    return true;
  }

 private:
  static constexpr int kDeepest = 64;

  bool hex4(unsigned& code) {
    if (at_ + 4 > text_.size()) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  static void utf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool word(const char* w) {
    std::size_t i = 0;
    for (; w[i] != '\0'; ++i) {
      if (at_ + i >= text_.size() || text_[at_ + i] != w[i]) return false;
    }
    at_ += i;
    return true;
  }

  bool number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    if (at_ == digits) return false;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      const std::size_t fraction = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (at_ == fraction) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      const std::size_t exponent = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (at_ == exponent) return false;
    }
    return at_ > start;
  }

  bool skipValue(int depth) {
    if (depth > kDeepest) return false;
    blanks();
    if (at_ >= text_.size()) return false;
    std::string ignored;
    switch (text_[at_]) {
      case '"': return string(ignored);
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      case '[': {
        ++at_;
        if (take(']')) return true;
        do {
          if (!skipValue(depth + 1)) return false;
        } while (take(','));
        return take(']');
      }
      case '{': {
        ++at_;
        if (take('}')) return true;
        do {
          if (!string(ignored) || !take(':') || !skipValue(depth + 1)) return false;
        } while (take(','));
        return take('}');
      }
      default: return number();
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

const EventField* find(const std::vector<EventField>& fields, const std::string& name) {
  for (const EventField& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> DeviceEvent::text(const std::string& field) const {
  const EventField* f = find(fields, field);
  if (f == nullptr) return std::nullopt;
  JsonReader reader(f->json);
  std::string decoded;
  if (!reader.string(decoded) || !reader.atEnd()) return std::nullopt;
  return decoded;
}

std::optional<long long> DeviceEvent::number(const std::string& field) const {
  const EventField* f = find(fields, field);
  if (f == nullptr || f->json.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(f->json.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

std::optional<bool> DeviceEvent::flag(const std::string& field) const {
  const EventField* f = find(fields, field);
  if (f == nullptr || (f->json != "true" && f->json != "false")) return std::nullopt;
  return f->json == "true";
}

std::optional<DeviceEvent> parseEventLine(const std::string& line) {
  JsonReader reader(line);
  if (!reader.take('{')) return std::nullopt;
  DeviceEvent event;
  bool named = false;
  if (!reader.take('}')) {
    do {
      EventField field;
      if (!reader.string(field.name) || !reader.take(':') || !reader.value(field.json)) return std::nullopt;
      if (field.name == "event") {
        JsonReader name(field.json);
        if (!name.string(event.name)) return std::nullopt;
        named = true;
      } else if (field.name != "command") {
        event.fields.push_back(std::move(field));
      }
    } while (reader.take(','));
    if (!reader.take('}')) return std::nullopt;
  }
  if (!reader.atEnd() || !named) return std::nullopt;
  return event;
}

}  // namespace vantor::download::station
