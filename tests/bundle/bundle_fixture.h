// Download files for the bundle tests, made as the writers make them: a header record for the
// port, flash kind and start address, and a payload of the given length with bytes that differ
// from file to file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>
#include <string>

#include "format/download_header.h"
#include "tests/support/test_files.h"

namespace vantor::bundle::testing {

struct DownloadFileRecipe {
  format::DownloadPort port = format::DownloadPort::Usb;
  format::FlashKind flash = format::FlashKind::EFlash;
  std::uint32_t startAddress = 0x1000;
  std::size_t payload = 4096;  // bytes after the header area, a multiple of the port's block size
  std::uint32_t seed = 1;
};

test::Bytes downloadFileBytes(const DownloadFileRecipe& recipe);

// Writes the file and returns its path.
std::string writeDownloadFile(const std::string& path, const DownloadFileRecipe& recipe);

// Runs tests/bundle/make_bundle.py: a one-slot bundle around `file` with the fault `fault`
// ("good" for none). Its exit status.
int makeBundle(const std::string& fault, const std::string& out, const std::string& file);

// A bad bundle: one fault, and what the reader's refusal says.
struct BadBundle {
  const char* fault;   // a case of make_bundle.py, or one made by makeBadBundle
  const char* reason;  // what the refusal says
};
// Test listings name a case by its fault.
inline void PrintTo(const BadBundle& bad, std::ostream* os) { *os << bad.fault; }
// Every kind of bundle the reader refuses.
const std::vector<BadBundle>& badBundles();
// Writes the bad bundle `bundle` with the fault `fault` around a download file that is made in
// `dir` for it and removed again.
void makeBadBundle(const std::string& fault, const std::filesystem::path& dir, const std::string& bundle);

}  // namespace vantor::bundle::testing
