// What `vantor download` and `vantor station` send: loose download files (--fw, --db, --voice,
// --font), or the members of a release bundle (--bundle FILE), read from their arguments alike.
//
// A bundle is checked whole before it is used (bundle/bundle_reader.h), or, with
// --bundle-verified, taken as a check a moment ago found it (a program that checked it hands
// that to the program it starts, which then makes sure the archive is still the one checked
// without reading it whole again).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/bundle_slots.h"
#include "bundle/progress.h"
#include "cli/args.h"
#include "cli/bundle_trust.h"
#include "download/station/device_record.h"

namespace vantor::cli {

struct DownloadSlots {
  std::array<std::string, download::kSlotCount> names;  // each slot's file, or "BUNDLE:MEMBER"
  std::vector<std::string> arguments;                     // the same, for a download of its own
  std::string bundlePath;                                 // --bundle; empty for loose files
  std::optional<std::string> verified;                    // --bundle-verified
  std::shared_ptr<bundle::BundleSlots> bundle;            // once the bundle is open
  TrustOptions trust;                                     // --trusted-key, --require-signature
  bundle::SignatureVerdict signature;                     // the bundle's, once it is open

  bool fromBundle() const { return !bundlePath.empty(); }
  // Whether anything is to be sent.
  bool any() const;
  download::station::ReleaseBundle release() const;
};

// Reads the slot options into `slots`; the usage error, or empty. A bundle is not opened yet.
std::string readSlots(const Args& args, DownloadSlots& slots);

// Opens the bundle `slots` names (checked whole, `progress` told as it goes, or as --bundle-verified
// says), judges its signature, and fills the slots' names and arguments from it. False with
// `refusal` set (the reason the bundle is refused) when it cannot be used: it does not check out,
// its signature is refused, or a signature by a trusted key is required and it has none.
bool openReleaseBundle(DownloadSlots& slots, const bundle::Progress& progress, std::string& refusal);

}  // namespace vantor::cli
