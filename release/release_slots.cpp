#include "release/release_slots.h"

namespace vantor::release {

bool DownloadSlots::any() const {
  if (fromBundle()) return true;
  for (const std::string& name : names) {
    if (!name.empty()) return true;
  }
  return false;
}

download::station::ReleaseBundle DownloadSlots::release() const {
  return bundle ? bundle::releaseOf(bundle->bundle()) : download::station::ReleaseBundle{};
}

std::vector<std::string> DownloadSlots::arguments() const {
  return bundle ? bundle::downloadArguments(bundle->bundle()) : download::slotArguments(names);
}

std::string readSlots(const common::Args& args, DownloadSlots& slots) {
  const bool fromBundle = args.has("--bundle");
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const char* option = download::kSlots[static_cast<std::size_t>(slot)].option;
    std::string& path = slots.names[static_cast<std::size_t>(slot)];
    path = args.value(option).value_or("");
    if (fromBundle && args.has(option))
      return std::string("--bundle and ") + option + " exclude each other: a bundle brings every slot of its release";
    if (args.has(option) && path.empty()) return std::string(option) + " needs a file";
  }
  if (fromBundle) {
    slots.bundlePath = *args.value("--bundle");
    if (slots.bundlePath.empty()) return "--bundle needs a file";
  }
  if (const auto verified = args.value("--bundle-verified")) {
    if (!fromBundle) return "--bundle-verified goes with --bundle";
    slots.verified = bundle::VerifiedBundle::parse(*verified);
    if (!slots.verified) return "--bundle-verified: not what a bundle's check gives";
  }
  return {};
}

bool openReleaseBundle(DownloadSlots& slots, const bundle::Progress& progress, std::string& refusal) {
  bundle::BundleCheck check;
  std::unique_ptr<bundle::Bundle> opened = slots.verified ? bundle::openVerifiedBundle(slots.bundlePath, *slots.verified, &check)
                                                          : bundle::openBundle(slots.bundlePath, &check, progress);
  if (!opened) {
    refusal = check.failure().message();
    return false;
  }
  const std::shared_ptr<const bundle::Bundle> checked = std::move(opened);
  slots.names = bundle::slotNames(*checked);
  slots.bundle = std::make_shared<bundle::BundleSlots>(checked);
  return true;
}

DownloadSlots chosenSlots(const std::array<std::string, download::kSlotCount>& names,
                          std::shared_ptr<bundle::BundleSlots> bundle) {
  DownloadSlots slots;
  slots.names = names;
  if (bundle) slots.bundlePath = bundle->bundle().path();
  slots.bundle = std::move(bundle);
  return slots;
}

}  // namespace vantor::release
