// A checked bundle as the download engine's slot source: each slot the bundle carries is read
// straight out of the archive, in the engine's pieces, so nothing is unpacked to disk and memory
// does not grow with a member's size.
//
// A bundle may change after its check. So a member is opened only while the archive still has
// the size and modification time it had when checked, and its bytes are hashed as they are
// read: once the slot has been sent whole, it counts as unchanged only when the archive is still
// the same and the member's bytes have the SHA-256 its manifest names. Otherwise the engine
// reports the slot's file as changed, never as sent.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bundle/bundle_reader.h"
#include "download/download_panel.h"
#include "download/slot_source.h"
#include "download/release_bundle.h"

namespace vantor::bundle {

class BundleSlots : public download::SlotSource {
 public:
  explicit BundleSlots(std::shared_ptr<const Bundle> bundle) : bundle_(std::move(bundle)) {}

  std::unique_ptr<download::SlotReader> open(int slot, std::string& problem) override;
  const Bundle& bundle() const { return *bundle_; }

 private:
  std::shared_ptr<const Bundle> bundle_;
};

// What stands in each slot of a panel for the bundle's members: "PATH:fw.hdr" (the bundle's path
// as given, a colon, the member's name), empty for a slot the bundle does not carry.
std::array<std::string, download::kSlotCount> slotNames(const Bundle& bundle);

// The release the bundle is, as records, events and the station name it.
download::ReleaseBundle releaseOf(const Bundle& bundle);

// The options that have a `vantor download` of its own send this bundle's slots without checking
// the whole archive again (what a station gives each device's download): "--bundle", its path,
// "--bundle-verified" and what its check found.
std::vector<std::string> downloadArguments(const Bundle& bundle);

}  // namespace vantor::bundle
