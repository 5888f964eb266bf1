// What a download or a station sends: loose download files (--fw, --db, --voice, --font), or
// the members of a release bundle (--bundle FILE), read from a command line's arguments, or the
// files and the bundle chosen on the main panel.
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

#include "bundle/bundle_reader.h"
#include "bundle/bundle_slots.h"
#include "bundle/progress.h"
#include "common/args.h"
#include "download/slot_table.h"
#include "release/bundle_trust.h"
#include "download/station/device_record.h"

namespace vantor::release {

struct DownloadSlots {
  std::array<std::string, download::kSlotCount> names;  // each slot's file, or "BUNDLE:MEMBER"
  std::string bundlePath;                                 // --bundle; empty for loose files
  std::optional<bundle::VerifiedBundle> verified;         // --bundle-verified, read
  std::shared_ptr<bundle::BundleSlots> bundle;            // once the bundle is open
  TrustOptions trust;                                     // --trusted-key, --require-signature
  bundle::SignatureVerdict signature;                     // the bundle's, once it is open

  bool fromBundle() const { return !bundlePath.empty(); }
  // Whether anything is to be sent.
  bool any() const;
  download::station::ReleaseBundle release() const;
  // The options that have a `vantor download` of its own send the same: each file after its
  // slot's option, or, once the bundle is open, the bundle and what its check found.
  std::vector<std::string> arguments() const;
};

// Reads the slot options into `slots`; the usage error, or empty. A bundle is not opened yet.
std::string readSlots(const common::Args& args, DownloadSlots& slots);

// Opens the bundle `slots` names (checked whole, `progress` told as it goes, or as --bundle-verified
// says), judges its signature, and fills the slots' names from it. False with `refusal` set (the
// reason the bundle is refused) when it cannot be used: it does not check out, its signature is
// refused, or a signature by a trusted key is required and it has none.
bool openReleaseBundle(DownloadSlots& slots, const bundle::Progress& progress, std::string& refusal);

// The slots a panel has chosen: its files, or the members of the bundle it opened (`names` are
// then the bundle's slot names, bundle/bundle_slots.h).
DownloadSlots chosenSlots(const std::array<std::string, download::kSlotCount>& names,
                          std::shared_ptr<bundle::BundleSlots> bundle);

}  // namespace vantor::release
