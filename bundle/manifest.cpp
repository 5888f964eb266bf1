/*
 * Turns a Manifest into its stored JSON text and back, checking every field a reader relies on.
 * manifestText writes keys in a fixed order and slots by slot number; parseManifest checks the
 * version, then that label, created and slots are present, then their contents, then each slot
 * entry, and sorts the result into slot order. The helpers report through one shared `problem`
 * string, and calls are chained through optionals so the first failure stops the rest and its
 * message is kept.
 */
#include "bundle/manifest.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/shown_text.h"
#include "download/slot_table.h"

namespace vantor::bundle {
namespace {

using nlohmann::json;

// Exactly 64 characters of 0-9 and a-f; upper-case hexadecimal is refused.
bool isDigestText(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" with fields in their ranges.
bool isUtcTime(const std::string& text) {
  static const char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof kPattern - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
  }
  const auto field = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  // Month, day, hour, minute and second start at 5, 8, 11, 14 and 17: "2026-12-17T04:52:04Z" reads
  // 12, 17, 4, 52 and 4, all in range.
  return field(5) >= 1 && field(5) <= 12 && field(8) >= 1 && field(8) <= 31 && field(11) <= 23 &&
         field(14) <= 59 && field(17) <= 60;
}

// The member of `object` named `name`; sets `problem` when it is missing.
const json* fieldOf(const json& object, const char* name, const std::string& where, std::string& problem) {
  const auto it = object.find(name);
  if (it == object.end()) {
    // `where` follows the quoted name, as in "the field \"size\" of the F/W slot is missing", or
    // is empty for top-level fields.
    problem = "the field \"" + std::string(name) + "\"" + where + " is missing";
    return nullptr;
  }
  return &*it;
}

// An unsigned number no larger than `limit`, or nullopt with `problem` set.
std::optional<std::uint64_t> unsignedField(const json& object, const char* name, std::uint64_t limit,
                                           const std::string& where, std::string& problem) {
  const json* value = fieldOf(object, name, where, problem);
  if (value == nullptr) return std::nullopt;
  // A negative or fractional number fails is_number_unsigned and gets the same message as one
  // above `limit`.
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > limit) {
    problem = "the field \"" + std::string(name) + "\"" + where + " is not a whole number from 0 to " +
              std::to_string(limit);
    return std::nullopt;
  }
  return value->get<std::uint64_t>();
}

std::optional<std::string> stringField(const json& object, const char* name, const std::string& where,
                                       std::string& problem) {
  const json* value = fieldOf(object, name, where, problem);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    problem = "the field \"" + std::string(name) + "\"" + where + " is not a text";
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<ManifestSlot> parseSlot(const json& entry, std::size_t index, std::string& problem) {
  // The entry is named by its one-based position until its slot label is known, then by that
  // label.
  std::string where = " of slot entry " + std::to_string(index + 1);
  if (!entry.is_object()) {
    problem = "slot entry " + std::to_string(index + 1) + " is not an object";
    return std::nullopt;
  }
  ManifestSlot slot;
  const auto label = stringField(entry, "slot", where, problem);
  if (!label) return std::nullopt;
  slot.slot = download::slotOfLabel(*label);
  if (slot.slot < 0) {
    problem = "slot entry " + std::to_string(index + 1) + " names the slot \"" + *label +
              "\", none of " + download::slotList(&download::SlotIdentity::label);
    return std::nullopt;
  }
  where = " of the " + *label + " slot";
  const auto file = stringField(entry, "file", where, problem);
  // Each later field is read only when the one before succeeded, so `problem` keeps the first
  // failure in file, size, sha256 order.
  const auto size = file ? unsignedField(entry, "size", INT64_MAX, where, problem) : std::nullopt;
  const auto digest = size ? stringField(entry, "sha256", where, problem) : std::nullopt;
  if (!digest) return std::nullopt;
  if (!isDigestText(*digest)) {
    problem = "the field \"sha256\"" + where + " is not 64 lower-case hexadecimal digits";
    return std::nullopt;
  }
  // The limits match the widths the values are narrowed to below: one byte for port and flash
  // kind, four for the start address.
  const auto port = unsignedField(entry, "port", 0xFF, where, problem);
  const auto flash = port ? unsignedField(entry, "flashKind", 0xFF, where, problem) : std::nullopt;
  const auto start = flash ? unsignedField(entry, "startAddress", 0xFFFFFFFFu, where, problem) : std::nullopt;
  if (!start) return std::nullopt;
  slot.file = *file;
  slot.size = *size;
  slot.sha256 = *digest;
  slot.port = static_cast<std::uint8_t>(*port);
  slot.flashKind = static_cast<std::uint8_t>(*flash);
  slot.startAddress = static_cast<std::uint32_t>(*start);
  return slot;
}

}  // namespace

// A linear search; parseManifest also uses it to catch a slot listed twice before adding the next
// entry.
const ManifestSlot* Manifest::find(int slot) const {
  for (const ManifestSlot& s : slots) {
    if (s.slot == slot) return &s;
  }
  return nullptr;
}

std::string manifestText(const Manifest& manifest) {
  // Keys in the order a person reads them.
  nlohmann::ordered_json out;
  out["formatVersion"] = manifest.formatVersion;
  out["label"] = manifest.label;
  out["created"] = manifest.created;
  out["slots"] = nlohmann::ordered_json::array();
  // Walking slot numbers rather than the vector gives slot order whatever order `slots` is in, and
  // leaves out any entry whose slot lies outside 0 to kSlotCount - 1.
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const ManifestSlot* s = manifest.find(slot);
    if (s == nullptr) continue;
    nlohmann::ordered_json entry;
    entry["slot"] = download::slotLabel(slot);
    entry["file"] = s->file;
    entry["size"] = s->size;
    entry["sha256"] = s->sha256;
    entry["port"] = s->port;
    entry["flashKind"] = s->flashKind;
    entry["startAddress"] = s->startAddress;
    out["slots"].push_back(std::move(entry));
  }
  try {
    // Two-space indent and a final newline; the strict handler makes the library throw type_error
    // on invalid UTF-8 in any text, turned here into std::invalid_argument.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict) + "\n";
  } catch (const nlohmann::ordered_json::type_error&) {
    throw std::invalid_argument("a text is not valid UTF-8");
  }
}

std::optional<Manifest> parseManifest(const std::string& text, std::string& problem) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& e) {
    problem = std::string("it is not valid JSON: ") + e.what();
    return std::nullopt;
  }
  if (!document.is_object()) {
    problem = "it is not a JSON object";
    return std::nullopt;
  }
  Manifest manifest;
  const json* version = fieldOf(document, "formatVersion", "", problem);
  if (version == nullptr) return std::nullopt;
  // is_number_integer refuses 1.0 and "1", so only the integer itself passes; dump() shows the
  // refused value as JSON text.
  if (!version->is_number_integer() || version->get<std::int64_t>() != kFormatVersion) {
    problem = "unknown format version " + version->dump() + " (this program reads version " +
              std::to_string(kFormatVersion) + ")";
    return std::nullopt;
  }
  const auto label = stringField(document, "label", "", problem);
  const auto created = label ? stringField(document, "created", "", problem) : std::nullopt;
  // Presence of all three fields is checked before any content, so a missing field is reported
  // ahead of a bad label or time.
  const json* slots = created ? fieldOf(document, "slots", "", problem) : nullptr;
  if (slots == nullptr) return std::nullopt;
  if (const std::string bad = labelProblem(*label); !bad.empty()) {
    problem = bad;
    return std::nullopt;
  }
  if (!isUtcTime(*created)) {
    problem = "the creation time \"" + *created + "\" is not a UTC time YYYY-MM-DDTHH:MM:SSZ";
    return std::nullopt;
  }
  if (!slots->is_array() || slots->empty()) {
    problem = "the field \"slots\" is not a list of at least one slot";
    return std::nullopt;
  }
  manifest.label = *label;
  manifest.created = *created;
  for (std::size_t i = 0; i < slots->size(); ++i) {
    auto slot = parseSlot((*slots)[i], i, problem);
    if (!slot) return std::nullopt;
    // The second listing of a slot is the one reported, as it is checked against entries already
    // accepted.
    if (manifest.find(slot->slot) != nullptr) {
      problem = std::string("the ") + download::slotLabel(slot->slot) + " slot is listed twice";
      return std::nullopt;
    }
    manifest.slots.push_back(std::move(*slot));
  }
  // Entries may come in any order in the text; sorting restores the slot order Manifest keeps.
  std::sort(manifest.slots.begin(), manifest.slots.end(),
            [](const ManifestSlot& a, const ManifestSlot& b) { return a.slot < b.slot; });
  return manifest;
}

std::string labelProblem(const std::string& label) {
  // The empty case is tested first so it gets its own message rather than shownTextProblem's.
  if (label.empty()) return "the label is empty";
  return common::shownTextProblem(label, "the label");
}

}  // namespace vantor::bundle
