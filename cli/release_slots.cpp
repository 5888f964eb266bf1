/*
 * Reads the slot options into DownloadSlots: loose file names with their argument pairs, the
 * bundle path, the trust options and --bundle-verified. openReleaseBundle, called afterwards,
 * checks the bundle and judges its signature. It then replaces the names and arguments with the
 * bundle's and keeps the opened bundle, which release() needs before it returns anything.
 */
#include "cli/release_slots.h"

namespace vantor::cli {
namespace {

// Indexed by slot number and sized by kSlotCount, so this order is the slots' order.
const char* const kSlotOptions[download::kSlotCount] = {"--fw", "--db", "--voice", "--font"};

}  // namespace

bool DownloadSlots::any() const {
  // A bundle counts even before it is opened, since it brings every slot.
  if (fromBundle()) return true;
  for (const std::string& name : names) {
    if (!name.empty()) return true;
  }
  return false;
}

download::station::ReleaseBundle DownloadSlots::release() const {
  // Empty until openReleaseBundle has set `bundle`, even when bundlePath is set.
  if (!bundle) return {};
  download::station::ReleaseBundle release = bundle::releaseOf(bundle->bundle());
  release.signature = signature.line();
  return release;
}

std::string readSlots(const Args& args, DownloadSlots& slots) {
  const bool fromBundle = args.has("--bundle");
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    std::string& path = slots.names[static_cast<std::size_t>(slot)];
    path = args.value(kSlotOptions[slot]).value_or("");
    // Checked slot by slot, so the message names the first conflicting option.
    if (fromBundle && args.has(kSlotOptions[slot]))
      return std::string("--bundle and ") + kSlotOptions[slot] + " exclude each other: a bundle brings every slot of its release";
    if (args.has(kSlotOptions[slot]) && path.empty()) return std::string(kSlotOptions[slot]) + " needs a file";
    // Example: "--fw a.hdr" appends "--fw" and "a.hdr"; the arguments hold option and file pairs
    // in slot order.
    if (!path.empty()) slots.arguments.insert(slots.arguments.end(), {kSlotOptions[slot], path});
  }
  if (fromBundle) {
    slots.bundlePath = *args.value("--bundle");
    if (slots.bundlePath.empty()) return "--bundle needs a file";
  }
  if (std::string error = readTrustOptions(args, slots.trust); !error.empty()) return error;
  // Trust options are read first, so their own usage errors are reported before this rule.
  if (!fromBundle && (args.has("--trusted-key") || args.has("--require-signature"))) {
    return "--trusted-key and --require-signature go with --bundle";
  }
  if (const auto verified = args.value("--bundle-verified")) {
    if (!fromBundle) return "--bundle-verified goes with --bundle";
    // Parsed here only to refuse bad text early; it is kept as text and parsed again when the
    // bundle is opened.
    if (!bundle::VerifiedBundle::parse(*verified)) return "--bundle-verified: not what a bundle's check gives";
    slots.verified = *verified;
  }
  return {};
}

bool openReleaseBundle(DownloadSlots& slots, const bundle::Progress& progress, std::string& refusal) {
  bundle::BundleCheck check;
  std::unique_ptr<bundle::Bundle> opened =
      slots.verified ? bundle::openVerifiedBundle(slots.bundlePath, *bundle::VerifiedBundle::parse(*slots.verified), &check)
                     : bundle::openBundle(slots.bundlePath, &check, progress);
  if (!opened) {
    refusal = check.failure().message();
    return false;
  }
  bool required = false;
  std::string problem;
  if (!judgeBundleSignature(opened->manifestJson(), opened->signature(), slots.trust, slots.signature, required, problem)) {
    refusal = problem;
    return false;
  }
  // `required` comes from the signature judgement; a non-empty reason refuses the bundle.
  if (const std::string why = slots.signature.refusal(required); !why.empty()) {
    refusal = slots.bundlePath + ": " + why;
    return false;
  }
  const std::shared_ptr<const bundle::Bundle> checked = std::move(opened);
  slots.names = bundle::slotNames(*checked);
  slots.arguments = bundle::downloadArguments(*checked);
  // The trust arguments follow the bundle's own, so a separate download gets the same trust
  // settings.
  const std::vector<std::string> trust = slots.trust.arguments();
  slots.arguments.insert(slots.arguments.end(), trust.begin(), trust.end());
  slots.bundle = std::make_shared<bundle::BundleSlots>(checked);
  return true;
}

}  // namespace vantor::cli
