// The manifest of a release bundle: "manifest.json", the member that says which download file
// goes to which slot and what each holds.
//
//   {"formatVersion": 1,
//    "label": "Q8-NV 4.2 EU",                 one line of text, UTF-8, not empty
//    "created": "2026-12-17T04:52:04Z",        UTC, ISO 8601, to the second
//    "slots": [                                one entry per slot present, at least one
//      {"slot": "F/W",                         "F/W", "GPS DB", "Voice" or "Font", each once
//       "file": "fw.hdr",                      the member's name in the archive
//       "size": 41984,                         the member's length in bytes
//       "sha256": "9f86d081...",               its SHA-256, 64 lower-case hexadecimal digits
//       "port": 1,                             the member's header record as its bytes hold it:
//       "flashKind": 2,                        port (byte 1), flash kind (byte 2) and start
//       "startAddress": 4096},                 address (bytes 3 to 6; NAND: 512-byte pages)
//      ...]}
//
// A reader refuses a manifest of any other format version, and one with a field missing or of
// the wrong type; fields it does not know are left alone. Slots are written in slot order.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/utc_time.h"

namespace vantor::bundle {

inline constexpr int kFormatVersion = 1;
inline constexpr const char* kManifestName = "manifest.json";
// A manifest longer than this is refused unread.
inline constexpr std::uint64_t kManifestLimit = 1 << 20;

struct ManifestSlot {
  int slot = 0;  // download::kSlotFirmware ... kSlotFont
  std::string file;
  std::uint64_t size = 0;
  std::string sha256;
  std::uint8_t port = 0;
  std::uint8_t flashKind = 0;
  std::uint32_t startAddress = 0;
};

struct Manifest {
  int formatVersion = kFormatVersion;
  std::string label;
  std::string created;
  std::vector<ManifestSlot> slots;  // in slot order

  // The entry of a slot, or null when the bundle does not carry it.
  const ManifestSlot* find(int slot) const;
};

// The manifest as stored: JSON text, slots in slot order. Throws std::invalid_argument when
// a text is not valid UTF-8.
std::string manifestText(const Manifest& manifest);

// Reads a stored manifest; nullopt with `problem` set ("it is not valid JSON: ...", "unknown
// format version 2", "the field \"label\" is missing", ...) when it is none we can use. Names
// and sizes are checked against the archive by the bundle reader, not here.
std::optional<Manifest> parseManifest(const std::string& text, std::string& problem);

// A time as the manifest writes it: "YYYY-MM-DDTHH:MM:SSZ".
using common::utcTime;

// Why `label` cannot be a bundle's label (empty, or not one line of text that shows what it holds:
// common/shown_text.h), or "".
std::string labelProblem(const std::string& label);

}  // namespace vantor::bundle
