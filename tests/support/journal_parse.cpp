// Reading one line of the simulator's journal (format in sim/README.md).
#include <cstdlib>
#include <sstream>

#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

bool parseHex(const std::string& text, std::vector<std::uint8_t>& out) {
  // "-" stands for no preamble and leaves out empty.
  if (text == "-") return true;
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    // The whole pair must be hex digits, so "2g" fails the line.
    if (*end != '\0') return false;
    out.push_back(std::uint8_t(value));
  }
  return true;
}

// "2048x3" expands to three entries of 2048, so "20,2048x3,1,0" gives 20, 2048, 2048, 2048, 1, 0.
// A non-number makes stoul throw, which the caller catches.
bool parseWrites(const std::string& text, std::vector<std::size_t>& out) {
  if (text == "-") return true;
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto x = item.find('x');
    const std::size_t size = std::stoul(item.substr(0, x));
    const std::size_t count = x == std::string::npos ? 1 : std::stoul(item.substr(x + 1));
    out.insert(out.end(), count, size);
  }
  return true;
}

}  // namespace

std::optional<SimTransfer> parseJournalLine(const std::string& line) {
  SimTransfer t;
  t.line = line;
  std::istringstream fields(line);
  std::string field;
  int seen = 0;
  // stoi, stoul and stoull throw on bad or out-of-range numbers, and the catch turns that into no
  // result.
  try {
    while (fields >> field) {
      const auto eq = field.find('=');
      // One word without '=' rejects the whole line.
      if (eq == std::string::npos) return std::nullopt;
      const std::string key = field.substr(0, eq);
      const std::string value = field.substr(eq + 1);
      ++seen;
      if (key == "transfer") t.number = std::stoi(value);
      else if (key == "kind") t.kind = value;
      else if (key == "preamble") { if (!parseHex(value, t.preamble)) return std::nullopt; }
      else if (key == "writes") parseWrites(value, t.writes);
      else if (key == "payload") t.payloadLength = std::stoull(value);
      else if (key == "sha256") t.sha256 = value;
      else if (key == "store") t.store = value;
      else if (key == "end") t.end = value;
      else --seen;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Unknown keys are undone in the last branch, so they are ignored. The line must carry eight
  // recognised fields.
  if (seen != 8) return std::nullopt;
  return t;
}

}  // namespace vantor::test
