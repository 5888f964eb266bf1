/*
 * Reads a voice or image package table written as C source back into its FileInfo names and
 * FilePos bytes. splitLines cuts the text, and kindOf picks voice, image or unknown from
 * whole-line markers. parseCTable then walks the lines, switching section on exact array-start
 * lines and "};", and hands each section line to fileInfoEntry or filePosEntry; these use
 * LineReader, a cursor that skips blanks before most tokens. A faulty line adds a numbered message
 * to errors and parsing goes on; findPosition then looks up a FilePos entry by file index.
 */
#include "inspect/c_table.h"

#include <cctype>
#include <optional>

namespace vantor::inspect {
namespace {

enum class Section { None, FileInfo, FilePos };

// A small cursor over one line.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}
  // Compares the text right after the blanks; on a mismatch the cursor stays past those blanks.
  bool literal(std::string_view text) {
    skipBlanks();
    if (line_.substr(pos_, text.size()) != text) return false;
    pos_ += text.size();
    return true;
  }
  std::optional<unsigned long long> decimal() {
    skipBlanks();
    std::size_t start = pos_;
    unsigned long long value = 0;
    while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_])) != 0) {
      // Eighteen digits stay below 10^18, which fits unsigned long long, so value * 10 cannot
      // overflow; a 19th digit makes the read fail.
      if (pos_ - start >= 18) return std::nullopt;  // far beyond anything the table holds
      value = value * 10 + static_cast<unsigned>(line_[pos_] - '0');
      ++pos_;
    }
    // With no digit at all there is no number.
    if (pos_ == start) return std::nullopt;
    return value;
  }
  // "0x" and two hexadecimal digits.
  std::optional<std::uint8_t> hexByte() {
    if (!literal("0x")) return std::nullopt;
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      if (pos_ >= line_.size() || std::isxdigit(static_cast<unsigned char>(line_[pos_])) == 0) return std::nullopt;
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line_[pos_++])));
      // Maps a lowered hex digit to its value: "0xA3" gives 10 * 16 + 3 = 163.
      value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return static_cast<std::uint8_t>(value);
  }
  // A C string literal with the escapes the voice table writes.
  std::optional<std::string> cString() {
    if (!literal("\"")) return std::nullopt;
    std::string out;
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= line_.size()) return std::nullopt;
      const char e = line_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        // An octal escape takes its first digit and up to two more: \101 gives 65, and \0 followed
        // by a non-octal character gives a zero byte.
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
          int value = e - '0';
          for (int i = 0; i < 2 && pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '7'; ++i) {
            value = value * 8 + (line_[pos_++] - '0');
          }
          // The mask keeps an escape as large as \777 (511) within one byte.
          out += static_cast<char>(value & 0xFF);
          break;
        }
        default: out += e; break;  // \" \\ \? \'
      }
    }
    // A line that ends before the closing quote gives no string.
    return std::nullopt;
  }
  // The text between the first and the last '"' from here (image paths are not escaped).
  std::optional<std::string> rawQuoted() {
    skipBlanks();
    if (pos_ >= line_.size() || line_[pos_] != '"') return std::nullopt;
    // rfind searches the whole line, so the name ends at the line's last quote even when quotes
    // sit inside the path.
    const std::size_t last = line_.rfind('"');
    // A lone opening quote is also the last one, so there is no closing quote.
    if (last == pos_) return std::nullopt;
    std::string out(line_.substr(pos_ + 1, last - pos_ - 1));
    pos_ = last + 1;
    return out;
  }
  // Text up to the next ',' or '}' with blanks trimmed.
  std::string field() {
    skipBlanks();
    const std::size_t start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ',' && line_[pos_] != '}') ++pos_;
    std::size_t end = pos_;
    while (end > start && line_[end - 1] == ' ') --end;
    return std::string(line_.substr(start, end - start));
  }
  bool atEnd() {
    skipBlanks();
    return pos_ >= line_.size();
  }

 private:
  void skipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  std::string_view line_;
  std::size_t pos_ = 0;
};

// A whole field read as a decimal number; 0 when it is not one.
long long number(const std::string& text) {
  LineReader r(text);
  const auto value = r.decimal();
  // Digits followed by anything but blanks count as no number: "44100" gives 44100, "44100u" gives
  // 0.
  return value && r.atEnd() ? static_cast<long long>(*value) : 0;
}

std::optional<std::size_t> indexComment(LineReader& r) {
  if (!r.literal("/*")) return std::nullopt;
  const auto index = r.decimal();
  if (!index || !r.literal("*/")) return std::nullopt;
  return static_cast<std::size_t>(*index);
}

std::optional<std::uint32_t> threeBytes(LineReader& r, bool first) {
  std::uint32_t value = 0;
  for (int i = 0; i < 3; ++i) {
    // Every byte but the entry's first needs a leading comma. The address is read with first true
    // and the size with first false, so the size's first byte takes the comma after the address.
    // 0x01, 0x02, 0x03 gives 0x010203.
    if (!(first && i == 0) && !r.literal(",")) return std::nullopt;
    const auto b = r.hexByte();
    if (!b) return std::nullopt;
    value = value << 8 | *b;
  }
  return value;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final newline ends the loop instead of adding an empty line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Dropping the '\r' makes CRLF text give the same lines as LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

constexpr std::string_view kFileInfoStart = "} FileInfo[] = {";
constexpr std::string_view kFilePosStart = "const unsigned char FilePos[] = {";

// The voice table has the rate member; any other table with a FileInfo array is an image table.
TableKind kindOf(const std::vector<std::string_view>& lines) {
  bool fileInfo = false;
  for (const auto line : lines) {
    // The match is exact, tab and two spaces included, and returns at once, so this line anywhere
    // outweighs the FileInfo start.
    if (line == "\tunsigned int  Fs;") return TableKind::Voice;
    fileInfo = fileInfo || line == kFileInfoStart;
  }
  return fileInfo ? TableKind::Image : TableKind::Unknown;
}

// One line of the FileInfo array; the error says what is wrong with it.
std::optional<TableFile> fileInfoEntry(std::string_view line, bool voice, std::string& error) {
  LineReader r(line);
  const auto index = indexComment(r);
  if (!index || !r.literal("{")) {
    error = "not a FileInfo entry";
    return std::nullopt;
  }
  TableFile file;
  file.index = *index;
  // Names are C string literals; a table written with a path as it is (not escaped) is read
  // between its first and last quote.
  LineReader again = r;
  // The saved cursor lets the name be read a second way from the same place.
  auto name = r.cString();
  // For an image table, the C-string read is dropped when it fails or is not followed directly by
  // '}', and the name is read raw instead; LineReader(r) peeks at a copy, so r stays after the
  // name.
  if (!voice && (!name || !LineReader(r).literal("}"))) {
    r = again;
    name = r.rawQuoted();
  }
  if (!name) {
    error = "the file name is not a string";
    return std::nullopt;
  }
  file.name = *name;
  // Voice entries go on with a rate and a bits field, kept as text and as numbers; a field that is
  // not a number gives 0.
  if (voice) {
    if (!r.literal(",")) {
      error = "no rate after the file name";
      return std::nullopt;
    }
    file.fsText = r.field();
    if (!r.literal(",")) {
      error = "no bits per code after the rate";
      return std::nullopt;
    }
    file.nbitText = r.field();
    file.fs = number(file.fsText);
    // Only the low byte of the bits field is kept: 264 gives 8.
    file.nbit = static_cast<int>(number(file.nbitText) & 0xFF);
  }
  if (!r.literal("}")) {
    error = "the FileInfo entry does not end with '}'";
    return std::nullopt;
  }
  return file;
}

// One line of the FilePos array: its address (and, for voice, size) bytes.
std::optional<TablePos> filePosEntry(std::string_view line, bool voice, std::string& error) {
  LineReader r(line);
  const auto index = indexComment(r);
  if (!index) {
    error = "not a FilePos entry";
    return std::nullopt;
  }
  TablePos pos;
  pos.index = *index;
  const auto address = threeBytes(r, true);
  // Image entries hold only the three address bytes, so their size is set to 0.
  const auto size = voice ? threeBytes(r, false) : std::optional<std::uint32_t>(0);
  if (!address || !size) {
    error = "FilePos entry " + std::to_string(pos.index) + " does not hold its bytes";
    return std::nullopt;
  }
  pos.address = *address;
  pos.size = *size;
  return pos;
}

}  // namespace

CTable parseCTable(std::string_view text) {
  CTable table;
  const std::vector<std::string_view> lines = splitLines(text);
  table.kind = kindOf(lines);
  if (table.kind == TableKind::Unknown) {
    table.errors.push_back("not a C source table of a voice or image package (no FileInfo array)");
    return table;
  }
  const bool voice = table.kind == TableKind::Voice;
  Section section = Section::None;
  // Marker lines are matched exactly, with no trimming, and n gives the 1-based line numbers of
  // the messages.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    std::string error;
    if (line == kFileInfoStart) {
      section = Section::FileInfo;
    } else if (line == kFilePosStart) {
      section = Section::FilePos;
    } else if (line == "};") {
      section = Section::None;
    } else if (section == Section::FileInfo) {
      if (auto file = fileInfoEntry(line, voice, error)) {
        // An entry whose index differs from its place in the array is reported but still kept.
        if (file->index != table.files.size()) error = "FileInfo entry " + std::to_string(file->index) + " out of order";
        table.files.push_back(std::move(*file));
      }
    } else if (section == Section::FilePos) {
      // A comment line between the entries is no entry.
      if (line.find("//") != std::string_view::npos && line.find("/*") == std::string_view::npos) continue;
      if (auto pos = filePosEntry(line, voice, error)) {
        // FilePos indexes only need to rise and may have gaps; a repeat or a drop is reported, and
        // the entry is still kept.
        if (!table.positions.empty() && pos->index <= table.positions.back().index) {
          error = "FilePos entry " + std::to_string(pos->index) + " out of order";
        }
        table.positions.push_back(*pos);
      }
    }
    if (!error.empty()) table.errors.push_back("line " + std::to_string(n + 1) + ": " + error);
  }
  // Also reported when FileInfo lines were present but none of them could be read.
  if (table.files.empty()) table.errors.push_back("the FileInfo array lists no file");
  return table;
}

const TablePos* findPosition(const CTable& table, std::size_t fileIndex) {
  // The first entry with the index wins; nullptr when no entry has it.
  for (const auto& pos : table.positions) {
    if (pos.index == fileIndex) return &pos;
  }
  return nullptr;
}

}  // namespace vantor::inspect
