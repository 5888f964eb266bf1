// A release bundle: one zip archive with a release's download files, one per slot, and the
// manifest that says which is which (manifest.h).
//
//   manifest.json    the manifest
//   fw.hdr, ...      each slot's download file byte for byte, stored (not compressed), so a
//                    download streams it straight out of the archive
//
// openBundle checks the whole archive before anything uses it, and refuses it with the reason
// when
//   - it is not a zip archive, or is cut short (the end of its central directory is missing);
//   - a member's name is no plain file name: it lies in a folder ("fw/a.hdr", "fw/"), climbs
//     out with "..", is an absolute path, has a backslash; or two members share a name;
//   - a member is a symbolic link, or anything else but a regular file, by its Unix attributes;
//   - a member declares far more bytes than the whole archive holds (over four times as many),
//     alone or with the others (an archive bomb);
//   - a member is compressed or encrypted;
//   - manifest.json is missing, longer than 1 MiB, not valid JSON, of an unknown format
//     version, or lacks a field;
//   - a slot's file is not in the archive, or the archive holds a member that no slot names
//     (other than the manifest and its signature, "manifest.json.minisig", at most 64 KiB);
//   - a member's size or SHA-256 differs from the manifest's, or its header record's port,
//     flash kind or start address differ from the manifest's;
//   - a member is no sound download file (member_check.h).
// Checking writes nothing anywhere, and follows no link.
//
// openVerifiedBundle takes a bundle that was checked whole a moment ago by the process that
// starts this one (a production station checks the bundle once and hands it to a download per
// device): it runs every check above except reading each member whole, provided the archive
// still has the size, the modification time and the manifest the check saw. The members' bytes
// are then checked against the manifest as they are streamed (bundle_slots.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/manifest.h"
#include "bundle/member_reader.h"
#include "bundle/progress.h"
#include "common/file_error.h"
#include "download/download_panel.h"
#include "format/download_header.h"
#include "inspect/inspection.h"

namespace vantor::bundle {

namespace detail {
class ArchiveFile;
}

// What the check found out about one slot's member.
struct MemberCheck {
  int slot = 0;
  std::string file;
  std::uint64_t size = 0;             // as the archive holds it
  std::string sha256;                 // of the member as read; "" when it could not be read
  inspect::Inspection inspection;     // the download-file checks; a problem refuses it
  std::vector<std::string> mismatches;  // where it differs from the manifest, or cannot be read

  // Every reason the member is refused: the mismatches, then the download-file problems.
  std::vector<std::string> problems() const;
  bool sound() const { return problems().empty(); }
};

struct BundleCheck {
  std::string path;
  std::uint64_t size = 0;             // of the archive file
  std::string sha256;                 // of the archive file, once it was read whole
  std::string problem;                // why the archive as a whole is refused; "" when it is not
  std::optional<Manifest> manifest;   // once it was read
  std::optional<std::string> signature;  // the manifest's signature member, once read (bundle/signature.h)
  std::vector<MemberCheck> members;   // in slot order, once names and manifest agree

  bool ok() const;
  // The first reason the bundle is refused: "REASON" on the archive's path, or
  // "F/W fw.hdr: REASON" for a member's.
  common::FileError failure() const;
};

// What the check of a bundle found, for a process that uses the bundle after it: the archive's
// SHA-256, size and modification time, and the SHA-256 of its manifest as the archive holds it.
struct VerifiedBundle {
  std::string sha256;
  std::uint64_t size = 0;
  long long mtimeNs = 0;
  std::string manifestSha256;

  // As one command-line word, "SHA256:SIZE:MTIME:MANIFEST-SHA256", and back (nullopt when the
  // text is not one).
  std::string text() const;
  static std::optional<VerifiedBundle> parse(const std::string& text);
};

// A bundle that passed every check.
class Bundle {
 public:
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const std::string& path() const { return path_; }
  const Manifest& manifest() const { return manifest_; }
  const std::string& label() const { return manifest_.label; }
  const std::string& sha256() const { return sha256_; }  // of the archive file
  const std::string& manifestJson() const { return manifestJson_; }  // as the archive holds it
  // The text of the manifest's signature member; nullopt when the bundle is unsigned.
  const std::optional<std::string>& signature() const { return signature_; }

  // The manifest's entry of a slot, or null when the bundle does not carry the slot.
  const ManifestSlot* slot(int slot) const { return manifest_.find(slot); }
  // The header record of a slot's download file, read from the member itself; a default
  // record when the bundle does not carry the slot.
  const format::DownloadHeader& header(int slot) const { return headers_.at(static_cast<std::size_t>(slot)); }

  // A reader of a slot's download file; null with `problem` set when the bundle does not carry
  // the slot or the archive cannot be read any more.
  std::unique_ptr<MemberReader> openMember(int slot, std::string* problem = nullptr) const;

  // Whether the archive file still has the size and modification time it had when checked.
  bool unchanged() const;

  // What the check found, to hand to openVerifiedBundle.
  VerifiedBundle verified() const;

 private:
  friend std::unique_ptr<Bundle> openChecked(const std::string&, BundleCheck&, const Progress&, const VerifiedBundle*);
  Bundle() = default;

  std::string path_;
  std::shared_ptr<const detail::ArchiveFile> archive_;
  Manifest manifest_;
  std::string sha256_;
  std::string manifestJson_;
  std::optional<std::string> signature_;
  std::array<format::DownloadHeader, download::kSlotCount> headers_{};
  std::array<std::uint64_t, download::kSlotCount> indices_{};
};

// Checks the bundle at `path` as above, telling `progress` how far the reading of each member
// has come; the bundle, or null when it is refused (`check`, when given, then says why, and
// in any case what was found).
std::unique_ptr<Bundle> openBundle(const std::string& path, BundleCheck* check = nullptr, const Progress& progress = {});

// The bundle at `path` that was checked as `verified` says, refused as openBundle refuses it,
// and when the archive's size, modification time or manifest is no longer what was checked;
// its members are not read whole. Its sha256() is the one `verified` gives.
std::unique_ptr<Bundle> openVerifiedBundle(const std::string& path, const VerifiedBundle& verified,
                                           BundleCheck* check = nullptr);

// Whether the file at `path` begins as a zip archive does (so is no download file, which
// begins with '$'); false when it cannot be read.
bool looksLikeArchive(const std::string& path);

}  // namespace vantor::bundle
