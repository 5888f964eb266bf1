/*
 * Reads the download slots from a command line, opens and checks a release bundle, and hands the
 * choice on as arguments. readSlots only checks the options; openReleaseBundle must run after it
 * before names, bundle and signature describe the bundle. Until then, release gives an empty
 * bundle record and arguments gives the loose-file form.
 */
#include "release/release_slots.h"

namespace vantor::release {

bool DownloadSlots::any() const {
  // A bundle path counts even before it is opened, while every name may still be empty.
  if (fromBundle()) return true;
  for (const std::string& name : names) {
    if (!name.empty()) return true;
  }
  return false;
}

download::station::ReleaseBundle DownloadSlots::release() const {
  // Before the bundle is open, the result is a default-constructed ReleaseBundle.
  if (!bundle) return {};
  download::station::ReleaseBundle release = bundle::releaseOf(bundle->bundle());
  release.signature = signature.line();
  return release;
}

std::vector<std::string> DownloadSlots::arguments() const {
  if (!bundle) return download::slotArguments(names);
  // Each device's own download judges the signature again, with the same keys and requirement.
  std::vector<std::string> arguments = bundle::downloadArguments(bundle->bundle());
  const std::vector<std::string> options = trust.arguments();
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

std::string readSlots(const common::Args& args, DownloadSlots& slots) {
  const bool fromBundle = args.has("--bundle");
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const char* option = download::kSlots[static_cast<std::size_t>(slot)].option;
    std::string& path = slots.names[static_cast<std::size_t>(slot)];
    // A missing option leaves the slot empty, clearing any name set earlier.
    path = args.value(option).value_or("");
    // Checked slot by slot after reading, so the first slot option found next to --bundle gives
    // the error.
    if (fromBundle && args.has(option))
      return std::string("--bundle and ") + option + " exclude each other: a bundle brings every slot of its release";
    // The option is present but its value is empty: an option with no file.
    if (args.has(option) && path.empty()) return std::string(option) + " needs a file";
  }
  if (fromBundle) {
    slots.bundlePath = *args.value("--bundle");
    if (slots.bundlePath.empty()) return "--bundle needs a file";
  }
  // Trust options are read even without --bundle, so their own usage error comes before the check
  // that they go with --bundle.
  if (std::string error = readTrustOptions(args, slots.trust); !error.empty()) return error;
  if (!fromBundle && (args.has("--trusted-key") || args.has("--require-signature"))) {
    return "--trusted-key and --require-signature go with --bundle";
  }
  if (const auto verified = args.value("--bundle-verified")) {
    if (!fromBundle) return "--bundle-verified goes with --bundle";
    slots.verified = bundle::VerifiedBundle::parse(*verified);
    // parse gives nothing for text it does not accept, which is reported here.
    if (!slots.verified) return "--bundle-verified: not what a bundle's check gives";
  }
  return {};
}

bool openReleaseBundle(DownloadSlots& slots, const bundle::Progress& progress, std::string& refusal) {
  bundle::BundleCheck check;
  // With a verified record, the archive is matched against that record instead of a whole check,
  // so `progress` is only used on the second path.
  std::unique_ptr<bundle::Bundle> opened = slots.verified ? bundle::openVerifiedBundle(slots.bundlePath, *slots.verified, &check)
                                                          : bundle::openBundle(slots.bundlePath, &check, progress);
  if (!opened) {
    // When opening returns null, `check` holds the reason.
    refusal = check.failure().message();
    return false;
  }
  bool required = false;
  std::string problem;
  if (!judgeBundleSignature(opened->manifestJson(), opened->signature(), slots.trust, slots.signature, required, problem)) {
    refusal = problem;
    return false;
  }
  // refusal(required) is empty when the verdict is acceptable; otherwise the bundle's path is put
  // before the reason.
  if (const std::string why = slots.signature.refusal(required); !why.empty()) {
    refusal = slots.bundlePath + ": " + why;
    return false;
  }
  // The bundle becomes shared and const only after both checks pass; names and bundle are set
  // last, so on any refusal they stay as they were.
  const std::shared_ptr<const bundle::Bundle> checked = std::move(opened);
  slots.names = bundle::slotNames(*checked);
  slots.bundle = std::make_shared<bundle::BundleSlots>(checked);
  return true;
}

DownloadSlots chosenSlots(const std::array<std::string, download::kSlotCount>& names,
                          std::shared_ptr<bundle::BundleSlots> bundle) {
  DownloadSlots slots;
  slots.names = names;
  // The path is read before `bundle` is moved, and fromBundle() is true exactly when a bundle is
  // given.
  if (bundle) slots.bundlePath = bundle->bundle().path();
  slots.bundle = std::move(bundle);
  return slots;
}

}  // namespace vantor::release
