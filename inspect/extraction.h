// Extraction of a package's entries into a folder: each voice stream decoded through the codec
// library's Decoder into a WAV file (in package order, within one load of the codec, as the job
// encoded them; the sampling rate from the C source table), each image record drawn into a PNG.
// Names come from the table, reduced to a plain file name so that nothing is written outside
// the folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspect/inspection.h"

namespace vantor::inspect {

struct ExtractionResult {
  std::vector<std::string> written;   // "HELLO.wav: 4800 samples at 8000 Hz" and the like
  std::vector<std::string> failures;  // entries that could not be extracted, and why
};

// `codecFile`: the codec library to load by name (LD_LIBRARY_PATH, then our library folder).
ExtractionResult extractPackage(std::span<const std::uint8_t> file, const Inspection& inspection,
                                const std::string& folder, const std::string& codecFile = "libtavo100.so");

// A plain file name made from a table name: its title without folders, control characters or
// separators; `fallback` when nothing is left.
std::string plainFileTitle(const std::string& name, const std::string& fallback);

}  // namespace vantor::inspect
