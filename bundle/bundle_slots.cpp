/*
 * Serves a checked Bundle to the download engine as a slot source and derives from it what a
 * download needs. BundleSlots::open refuses a slot the manifest lacks or an archive whose size or
 * modification time has changed, then wraps the member's reader in a MemberSlotReader. That reader
 * keeps a running SHA-256 and compares it with the manifest's in unchanged(). slotNames, releaseOf
 * and downloadArguments build the panel's names, the release record and the command-line options
 * from the same Bundle.
 */
#include "bundle/bundle_slots.h"

#include <algorithm>
#include <vector>

#include "bundle/signature.h"
#include "common/sha256.h"
#include "download/slot_report.h"

namespace vantor::bundle {
namespace {

constexpr const char* kChanged = "the bundle changed after it was checked";
// 64 KiB: the buffer size used when hashing bytes that a read skipped.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// One member, hashed as it is read. Reads that move on from where the last one ended (the
// engine's) are hashed as they come; a read further on hashes the bytes it skips first, and a
// read further back starts the digest afresh.
class MemberSlotReader : public download::SlotReader {
 public:
  MemberSlotReader(const Bundle& bundle, std::unique_ptr<MemberReader> member, std::string sha256)
      : bundle_(bundle), member_(std::move(member)), sha256_(std::move(sha256)) {}

  long long size() const override { return static_cast<long long>(member_->size()); }

  // Example: reads at 0 and 100 of 100 bytes each hash straight through to 200; a read at 500
  // first hashes 200 to 500; a read at 50 resets the digest and rehashes 0 to 50.
  long long readAt(long long offset, void* into, std::size_t length) override {
    if (offset < 0) {
      refuse("a read before the member's start");
      return -1;
    }
    const auto at = static_cast<std::uint64_t>(offset);
    if (at < hashed_) {
      digest_ = common::Sha256();
      hashed_ = 0;
    }
    if (!hashUpTo(at)) return -1;
    const long long n = member_->readAt(at, into, length);
    if (n < 0) {
      refuse(member_->problem());
      return -1;
    }
    // Only the n bytes actually read are hashed, so after a short read the next read continues
    // from offset plus n.
    digest_.update(into, static_cast<std::size_t>(n));
    hashed_ += static_cast<std::uint64_t>(n);
    return n;
  }

  // Checks the archive first, then hashes whatever the engine did not read, up to the member's
  // end, before comparing with the manifest's digest.
  bool unchanged() override {
    if (!bundle_.unchanged()) return refuse(kChanged);
    if (!hashUpTo(member_->size())) return false;
    const std::string found = digest_.finishHex();
    // finishHex ends the digest, so it restarts at zero for any later pass.
    digest_ = common::Sha256();
    hashed_ = 0;
    if (found != sha256_) return refuse("its SHA-256 is " + found + "; the manifest says " + sha256_);
    return true;
  }

  const std::string& problem() const override { return problem_; }

 private:
  bool refuse(const std::string& problem) {
    problem_ = problem;
    return false;
  }

  // Hashes the member's bytes from where the digest stands up to `end`.
  bool hashUpTo(std::uint64_t end) {
    if (hashed_ >= end) return true;
    std::vector<std::uint8_t> piece(kPiece);
    while (hashed_ < end) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end - hashed_));
      const long long n = member_->readAt(hashed_, piece.data(), want);
      // A read of zero bytes before `end` means the member is shorter than its size.
      if (n <= 0) return refuse(n < 0 ? member_->problem() : "the member ends before its size");
      digest_.update(piece.data(), static_cast<std::size_t>(n));
      hashed_ += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  // Only a reference, so the Bundle must outlive the reader.
  const Bundle& bundle_;
  std::unique_ptr<MemberReader> member_;
  std::string sha256_;
  common::Sha256 digest_;
  std::uint64_t hashed_ = 0;  // the digest holds the member's bytes up to here
  std::string problem_;
};

}  // namespace

std::unique_ptr<download::SlotReader> BundleSlots::open(int slot, std::string& problem) {
  const ManifestSlot* entry = bundle_->slot(slot);
  if (entry == nullptr) {
    problem = std::string("the bundle carries no ") + download::slotLabel(slot) + " file";
    return nullptr;
  }
  if (!bundle_->unchanged()) {
    problem = kChanged;
    return nullptr;
  }
  std::unique_ptr<MemberReader> member = bundle_->openMember(slot, &problem);
  if (!member) return nullptr;
  // The reader keeps the manifest's digest taken at open time and compares against it in
  // unchanged().
  return std::make_unique<MemberSlotReader>(*bundle_, std::move(member), entry->sha256);
}

std::array<std::string, download::kSlotCount> slotNames(const Bundle& bundle) {
  std::array<std::string, download::kSlotCount> names;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    // A slot the bundle does not carry keeps its empty name.
    if (const ManifestSlot* entry = bundle.slot(slot)) names[static_cast<std::size_t>(slot)] = bundle.path() + ":" + entry->file;
  }
  return names;
}

std::vector<std::string> downloadArguments(const Bundle& bundle) {
  // The verified check is passed as one word, so the child download skips reading the members
  // whole.
  return {"--bundle", bundle.path(), "--bundle-verified", bundle.verified().text()};
}

download::ReleaseBundle releaseOf(const Bundle& bundle) {
  download::ReleaseBundle release;
  release.file = bundle.path();
  release.label = bundle.label();
  release.sha256 = bundle.sha256();
  release.signingKey = signingKeyId(bundle.signature());
  return release;
}

}  // namespace vantor::bundle
