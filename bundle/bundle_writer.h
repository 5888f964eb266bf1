// Writing a release bundle (bundle_reader.h says what it holds): the download files given for
// any of the four slots, each byte for byte as a stored member under its own file name, and the
// manifest, first in the archive.
//
// Each file must be a sound download file (member_check.h), a regular file with a name that can
// be a member's (not "manifest.json", not shared with another slot's file); the output must be
// none of them. The bundle is written under a temporary name beside the output, checked as
// openBundle checks every bundle (which also catches a file that changed while it was read),
// and only then renamed into place; on any failure the output keeps whatever it held before and
// no temporary is left.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "bundle/manifest.h"
#include "bundle/progress.h"
#include "common/file_error.h"
#include "download/slot_table.h"

namespace vantor::bundle {

struct BundleRequest {
  std::array<std::string, download::kSlotCount> files;  // "" for a slot left out
  std::string label;                                    // one line of text, not empty
  std::string output;
  // When given, the text of the manifest's signature member (bundle/signature.h) for the
  // manifest's text, added after the manifest.
  std::function<std::string(const std::string& manifestJson)> sign;
};

struct WrittenBundle {
  Manifest manifest;
  std::uint64_t size = 0;  // of the archive
  std::string sha256;      // of the archive
};

// Writes the bundle, telling `progress` how far the job has come (over all files: read once
// for their digests, once into the archive, and once more in the check). The failure names the
// file it is about, or nothing failed and `written` (when given) says what was written.
common::FileError createBundle(const BundleRequest& request, const Progress& progress = {}, WrittenBundle* written = nullptr);

}  // namespace vantor::bundle
