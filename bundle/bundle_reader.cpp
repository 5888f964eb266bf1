/*
 * Opens a bundle archive and checks it before handing out a Bundle. openChecked records the file's
 * size and modification time and has libzip read it; checkEntries then vets every entry,
 * readManifest and readSignature read those members, and matchNames ties each manifest slot to one
 * member. checkMember reads each slot's member, either hashing it whole or reading only its header
 * area for a bundle verified before, and hashArchive hashes the file when there is no earlier
 * verification. The first failure becomes BundleCheck's problem, and a Bundle is returned only
 * when the whole check passes.
 */
#include "bundle/bundle_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "bundle/archive_file.h"
#include "bundle/central_directory.h"
#include "bundle/member_check.h"
#include "bundle/member_names.h"
#include "bundle/signature.h"
#include "common/input_file.h"
#include "common/sha256.h"
#include "download/slot_report.h"

namespace vantor::bundle {
namespace {

// Pieces of 64 KiB (1 << 16 = 65536 bytes), used for member reads and for the archive hash.
constexpr std::size_t kPiece = std::size_t{1} << 16;
// The four bytes that a zip file's local file header begins with; startsAsArchive compares the
// file's first bytes with them.
constexpr char kLocalHeader[] = {'P', 'K', 3, 4};
// Marks a read that its callback ended; checkMember and openChecked tell it apart from read errors
// by this exact text.
constexpr const char* kStopped = "stopped";
// A member that declares more than this many times the archive's size is an archive bomb (one
// slightly larger than the archive is merely compressed, refused as such).
constexpr std::uint64_t kBombFactor = 4;

// One accepted archive entry: its raw name, its libzip index and its declared uncompressed size.
struct Entry {
  std::string name;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The kind of entry its Unix attributes give: a link or anything but a regular file is refused.
std::string kindProblem(zip_t* zip, std::uint64_t index, const std::string& name) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Attributes that cannot be read, or that were written by another system, give no kind, so the
  // entry is let through.
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return {};
  if (system != ZIP_OPSYS_UNIX) return {};
  // A Unix mode sits in the high 16 bits of the attributes; for example, 0120777 << 16 shifted
  // back and masked by S_IFMT gives S_IFLNK.
  const mode_t type = (attributes >> 16) & S_IFMT;
  if (type == S_IFLNK) return "the member " + quoted(name) + " is a symbolic link";
  // A type of 0 (no mode recorded) is accepted like a regular file.
  if (type != 0 && type != S_IFREG) return "the member " + quoted(name) + " is not a regular file";
  return {};
}

// Names, kinds, declared sizes and storage of every entry; the problem with the first that
// fails, or "". (Two entries of one name libzip refuses already.)
std::string checkEntries(zip_t* zip, std::uint64_t archiveSize, std::vector<Entry>& entries) {
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  std::uint64_t declared = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<std::uint64_t>(i);
    const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    zip_stat_t st;
    if (raw == nullptr || zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &st) != 0) {
      return "the archive is damaged: " + detail::errorText(zip);
    }
    const std::string name = raw;
    if (const std::string problem = memberNameProblem(name); !problem.empty()) {
      return "the member " + quoted(name) + " is refused: " + problem;
    }
    if (const std::string problem = kindProblem(zip, index, name); !problem.empty()) return problem;
    // For example, a 1000-byte archive lets a single member, and all members together, declare at
    // most 4000 bytes.
    const std::uint64_t far = archiveSize * kBombFactor;
    if (st.size > far) {
      return "the member " + quoted(name) + " declares " + std::to_string(st.size) + " bytes, far more than the " +
             std::to_string(archiveSize) + " of the whole archive: an archive bomb";
    }
    // The running total catches many members that are each under the limit; the entry that pushes
    // the sum over is the one reported.
    declared += st.size;
    if (declared > far) {
      return "the members declare " + std::to_string(declared) + " bytes or more together, far more than the " +
             std::to_string(archiveSize) + " of the whole archive: an archive bomb";
    }
    if (st.encryption_method != ZIP_EM_NONE) return "the member " + quoted(name) + " is encrypted";
    if (st.comp_method != ZIP_CM_STORE) {
      return "the member " + quoted(name) + " is compressed (method " + std::to_string(st.comp_method) +
             "); a bundle's members are stored as they are";
    }
    // Only entries that pass every check are added; on a failure the caller discards the partial
    // list.
    entries.push_back({name, index, st.size});
  }
  return {};
}

// Reads a whole member in pieces, giving each to `take`; "" or why it could not be read.
template <typename Take>
std::string readMember(zip_t* zip, const Entry& entry, Take take) {
  zip_file_t* file = zip_fopen_index(zip, entry.index, 0);
  if (file == nullptr) return "it cannot be read: " + detail::errorText(zip);
  std::vector<std::uint8_t> piece(kPiece);
  std::string problem;
  std::uint64_t done = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file, piece.data(), piece.size());
    if (n < 0) {
      problem = std::string("it cannot be read: ") + zip_file_strerror(file);
      break;
    }
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
    // `take` gets each piece together with the total read so far; when it returns false, reading
    // ends with kStopped rather than an error.
    if (!take(piece.data(), static_cast<std::size_t>(n), done)) {
      problem = kStopped;
      break;
    }
  }
  // The member is closed on every path, including a stop and a read error.
  zip_fclose(file);
  return problem;
}

std::string readManifest(zip_t* zip, const std::vector<Entry>& entries, std::optional<Manifest>& manifest,
                         std::string& text) {
  const auto it = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.name == kManifestName; });
  if (it == entries.end()) return std::string(kManifestName) + " is missing: this is no bundle";
  // The declared size is checked before any reading, so an oversized manifest is never loaded.
  if (it->size > kManifestLimit) return std::string(kManifestName) + " is longer than 1 MiB";
  const std::string problem = readMember(zip, *it, [&](const std::uint8_t* bytes, std::size_t n, std::uint64_t) {
    text.append(reinterpret_cast<const char*>(bytes), n);
    return true;
  });
  if (!problem.empty()) return std::string(kManifestName) + ": " + problem;
  std::string parseProblem;
  // `text` keeps the exact bytes that were read, so openChecked can hash the manifest as it was
  // stored.
  manifest = parseManifest(text, parseProblem);
  if (!manifest) return std::string(kManifestName) + ": " + parseProblem;
  return {};
}

// The signature member's text into `signature`, when the archive holds one; "" or why it
// cannot be read.
std::string readSignature(zip_t* zip, const std::vector<Entry>& entries, std::optional<std::string>& signature) {
  const auto it = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.name == kSignatureName; });
  // An archive without a signature member is not a problem; `signature` is then left empty.
  if (it == entries.end()) return {};
  if (it->size > kSignatureLimit) return std::string(kSignatureName) + " is longer than 64 KiB: it is no signature";
  std::string text;
  const std::string problem = readMember(zip, *it, [&](const std::uint8_t* bytes, std::size_t n, std::uint64_t) {
    text.append(reinterpret_cast<const char*>(bytes), n);
    return true;
  });
  if (!problem.empty()) return std::string(kSignatureName) + ": " + problem;
  signature = std::move(text);
  return {};
}

// The manifest's files against the archive's members: each slot's file there, nothing else but
// the manifest and its signature.
std::string matchNames(const Manifest& manifest, const std::vector<Entry>& entries) {
  // The map detects two slots naming one file and, afterwards, any archive member that no slot
  // names.
  std::map<std::string, int> named;  // file -> slot
  for (const ManifestSlot& s : manifest.slots) {
    const std::string slot = std::string("the ") + download::slotLabel(s.slot) + " slot's file " + quoted(s.file);
    if (const std::string problem = memberNameProblem(s.file); !problem.empty()) {
      return std::string(kManifestName) + ": " + slot + " is refused: " + problem;
    }
    if (s.file == kManifestName) return std::string(kManifestName) + ": " + slot + " is the manifest itself";
    if (s.file == kSignatureName) return std::string(kManifestName) + ": " + slot + " is the manifest's signature";
    // emplace keeps the first slot for a file, so the message names both the earlier slot and the
    // later one.
    if (const auto [it, added] = named.emplace(s.file, s.slot); !added) {
      return std::string(kManifestName) + ": the " + download::slotLabel(it->second) + " and " +
             download::slotLabel(s.slot) + " slots name the same file " + quoted(s.file);
    }
    const bool there = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == s.file; });
    if (!there) return slot + " is missing from the archive";
  }
  // Anything besides the manifest, its signature and the named files is refused, so every member
  // is accounted for.
  for (const Entry& e : entries) {
    if (e.name != kManifestName && e.name != kSignatureName && named.count(e.name) == 0) {
      return "the archive holds " + quoted(e.name) + ", which no slot of the manifest names";
    }
  }
  return {};
}

// For example, differs("its port byte", 3, 2) gives "its port byte is 3; the manifest says 2".
std::string differs(const char* what, unsigned long long found, unsigned long long claimed) {
  return std::string(what) + " is " + std::to_string(found) + "; the manifest says " + std::to_string(claimed);
}

// Reads a slot's member: its size, SHA-256 and header against the manifest, and the
// download-file checks. `wholly` false reads only its header area (a verified bundle's member,
// whose bytes are checked as they are streamed). False when the progress asked to stop.
bool checkMember(zip_t* zip, const Entry& entry, const ManifestSlot& claimed, const Progress& progress, bool wholly,
                 MemberCheck& out, format::DownloadHeader& header) {
  out.slot = claimed.slot;
  out.file = entry.name;
  out.size = entry.size;
  const std::string label = download::slotLabel(claimed.slot);
  // Mismatches accumulate and the check goes on, so every difference of a member is reported and
  // not just the first.
  if (entry.size != claimed.size) out.mismatches.push_back("it holds " + std::to_string(entry.size) + " bytes; the manifest says " + std::to_string(claimed.size));
  common::Sha256 digest;
  std::vector<std::uint8_t> head;
  std::uint64_t length = 0;
  const std::string problem = readMember(zip, entry, [&](const std::uint8_t* bytes, std::size_t n, std::uint64_t done) {
    // Keeps only the first kHeaderAreaSize bytes, copying from each piece at most what is still
    // missing.
    if (head.size() < format::kHeaderAreaSize) {
      head.insert(head.end(), bytes, bytes + std::min(n, format::kHeaderAreaSize - head.size()));
    }
    length = done;
    // A header-only read ends once the header area is full, which readMember reports as kStopped;
    // that is its normal end.
    if (!wholly) return head.size() < format::kHeaderAreaSize;
    digest.update(bytes, n);
    return !progress || progress(label, done, entry.size);
  });
  // A stop during a whole read can only come from the progress callback, so the open as a whole
  // stops.
  if (problem == kStopped && wholly) return false;
  // A read error becomes one of the member's mismatches and skips its other checks; true lets the
  // remaining members be checked.
  if (!problem.empty() && problem != kStopped) {
    out.mismatches.push_back(problem);
    return true;
  }
  if (wholly) {
    out.sha256 = digest.finishHex();
    // The bytes actually read can fall short of the size that the entry declares.
    if (length != entry.size) out.mismatches.push_back("it holds " + std::to_string(length) + " bytes, not the " + std::to_string(entry.size) + " its entry declares");
    if (out.sha256 != claimed.sha256) out.mismatches.push_back("its SHA-256 is " + out.sha256 + "; the manifest says " + claimed.sha256);
  }
  // A header-only read passes the entry's declared size as the length, since the rest of the
  // member was not read.
  out.inspection = checkDownloadFile(head, wholly ? length : entry.size);
  // The header fields are compared with the manifest only when a header could be read at all.
  if (out.inspection.headerRead) {
    header = out.inspection.header;
    if (header.port != claimed.port) out.mismatches.push_back(differs("its port byte", header.port, claimed.port));
    if (header.flashKind != claimed.flashKind) out.mismatches.push_back(differs("its flash kind", header.flashKind, claimed.flashKind));
    if (header.startAddress != claimed.startAddress) {
      out.mismatches.push_back(differs("its start address field", header.startAddress, claimed.startAddress));
    }
  }
  return true;
}

// The SHA-256 of the whole file; "" when it cannot be read or the progress asked to stop.
std::string hashArchive(const detail::ArchiveFile& file, const Progress& progress, bool& stopped) {
  common::Sha256 digest;
  std::vector<std::uint8_t> piece(kPiece);
  std::uint64_t done = 0;
  while (done < file.size()) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), file.size() - done));
    // Each read starts at offset `done` and asks for at most what is left of the file.
    const long long n = common::readUpTo(file.fd(), piece.data(), want, static_cast<long long>(done));
    // A read error, or a file that has become shorter, ends the hash empty, and openChecked
    // reports the archive as unreadable.
    if (n <= 0) return {};
    digest.update(piece.data(), static_cast<std::size_t>(n));
    done += static_cast<std::uint64_t>(n);
    // The progress label is empty for the archive hash, unlike the slot labels used for member
    // reads.
    if (progress && !progress("", done, file.size())) {
      stopped = true;
      return {};
    }
  }
  return digest.finishHex();
}

bool startsAsArchive(int fd) {
  char start[sizeof kLocalHeader] = {};
  // True only when all four bytes are read and match, so a file shorter than four bytes is not an
  // archive.
  return common::readUpTo(fd, start, sizeof start, 0) == sizeof start && std::memcmp(start, kLocalHeader, sizeof start) == 0;
}

// Why libzip does not take the file as an archive.
std::string openProblem(const detail::ArchiveFile& file, zip_error_t* error) {
  // libzip's ZIP_ER_EXISTS is reported as two members sharing a name.
  if (zip_error_code_zip(error) == ZIP_ER_EXISTS) return "two members share a name";
  // Sizes in the central directory that no archive of this size can hold are named as such,
  // whichever refusal libzip gives for them.
  if (std::string declared = detail::declaredSizeProblem(file.fd(), file.size()); !declared.empty()) return declared;
  // Any refusal other than "not a zip archive" is reported as damage, together with libzip's own
  // text.
  if (zip_error_code_zip(error) != ZIP_ER_NOZIP) return "the archive is damaged: " + detail::errorText(error);
  // A not-a-zip file that still starts with a local header has lost the end of its central
  // directory.
  return startsAsArchive(file.fd()) ? "the archive is cut short: the end of its central directory is missing"
                                    : "it is not a zip archive";
}

}  // namespace

// The member's own mismatches come first, then each download-file problem with its prefix.
std::vector<std::string> MemberCheck::problems() const {
  std::vector<std::string> all = mismatches;
  for (const std::string& p : downloadFileProblems(inspection)) all.push_back("no sound download file: " + p);
  return all;
}

// A check passes only with no problem, a parsed manifest and every member sound.
bool BundleCheck::ok() const {
  if (!problem.empty() || !manifest) return false;
  return std::all_of(members.begin(), members.end(), [](const MemberCheck& m) { return m.sound(); });
}

// Gives the first problem in order: the open's problem, then the first member's first problem;
// with neither problem nor manifest, the check never ran.
common::FileError BundleCheck::failure() const {
  if (!problem.empty()) return common::FileError::because(path, problem);
  for (const MemberCheck& m : members) {
    if (const auto problems = m.problems(); !problems.empty()) {
      return common::FileError::because(path, std::string(download::slotLabel(m.slot)) + " " + m.file + ": " + problems.front());
    }
  }
  if (!manifest) return common::FileError::because(path, "it was not checked");
  return {};
}

Bundle::~Bundle() = default;

std::unique_ptr<MemberReader> Bundle::openMember(int slot, std::string* problem) const {
  const ManifestSlot* entry = this->slot(slot);
  if (entry == nullptr) {
    if (problem != nullptr) *problem = std::string("the bundle carries no ") + download::slotLabel(slot) + " file";
    return nullptr;
  }
  // The reader takes the shared ArchiveFile and the size that the manifest gives for the slot.
  std::unique_ptr<MemberReader> reader(new MemberReader(archive_, entry->size));
  // indices_ was filled by openChecked for every manifest slot, so it holds this slot's libzip
  // entry index.
  if (!reader->open(indices_.at(static_cast<std::size_t>(slot)))) {
    if (problem != nullptr) *problem = reader->problem();
    return nullptr;
  }
  return reader;
}

bool Bundle::unchanged() const { return archive_->unchanged(); }

// The record that openVerifiedBundle takes later: the archive hash, its size, its modification
// time and the hash of the manifest JSON.
VerifiedBundle Bundle::verified() const {
  return {sha256_, archive_->size(), archive_->mtimeNs(), common::Sha256::hex(manifestJson_.data(), manifestJson_.size())};
}

// Fields joined by colons, for example "H:1048576:5000000250:M", where H and M are the two
// 64-digit hashes.
std::string VerifiedBundle::text() const {
  return sha256 + ":" + std::to_string(size) + ":" + std::to_string(mtimeNs) + ":" + manifestSha256;
}

std::optional<VerifiedBundle> VerifiedBundle::parse(const std::string& text) {
  std::vector<std::string> parts(1);
  // Splits at every colon: "a:b" gives two parts, and an empty text gives one empty part.
  for (const char c : text) {
    if (c == ':') parts.emplace_back();
    else parts.back() += c;
  }
  // Exactly 64 lowercase hex digits; uppercase digits are refused.
  const auto isHex = [](const std::string& t) {
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
  };
  // A whole number without sign that fits `value`.
  const auto number = [](const std::string& t, auto& value) {
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The leading minus is refused explicitly, so a negative modification time does not parse.
    return !t.empty() && t.front() != '-' && error == std::errc() && end == t.data() + t.size();
  };
  VerifiedBundle verified;
  // Exactly four parts are needed, so "a:b:c:d:e" or a hash of the wrong length gives nothing.
  if (parts.size() != 4 || !isHex(parts[0]) || !number(parts[1], verified.size) || !number(parts[2], verified.mtimeNs) ||
      !isHex(parts[3])) {
    return std::nullopt;
  }
  verified.sha256 = parts[0];
  verified.manifestSha256 = parts[3];
  return verified;
}

// openBundle and openVerifiedBundle: `verified` null checks every member whole and hashes the
// archive.
std::unique_ptr<Bundle> openChecked(const std::string& path, BundleCheck& out, const Progress& progress,
                                    const VerifiedBundle* verified) {
  // Resets `out`, so a reused check carries no earlier results.
  out = BundleCheck{};
  out.path = path;

  common::FileError error;
  const int fd = common::openInputFile(path, &error);
  if (fd < 0) {
    out.problem = error.reason();
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.problem = common::FileError::ofErrno(path, errno, "it cannot be examined").reason();
    ::close(fd);
    return nullptr;
  }
  // The size and modification time come from this open descriptor, so unchanged() can later
  // compare the file against them.
  const auto archive = std::make_shared<detail::ArchiveFile>(fd, static_cast<std::uint64_t>(st.st_size), detail::modificationNs(fd));
  out.size = archive->size();
  // A verified open refuses a file whose size or modification time has moved, before any of it is
  // read.
  if (verified != nullptr && (archive->size() != verified->size || archive->mtimeNs() != verified->mtimeNs)) {
    out.problem = "it changed after it was checked (its size or modification time is not the same)";
    return nullptr;
  }
  if (archive->size() == 0) {
    out.problem = "it is empty: not a zip archive";
    return nullptr;
  }

  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_t* zip = archive->openZip(&zipError);
  // openProblem is called before zip_error_fini because it reads zipError's code.
  if (zip == nullptr) out.problem = openProblem(*archive, &zipError);
  zip_error_fini(&zipError);
  if (zip == nullptr) return nullptr;
  // zip_discard closes the archive without writing anything back.
  const std::unique_ptr<zip_t, void (*)(zip_t*)> closer(zip, zip_discard);

  std::vector<Entry> entries;
  std::string manifestJson;
  out.problem = checkEntries(zip, archive->size(), entries);
  // Each step runs only while no earlier one has failed, so out.problem holds the first problem
  // found.
  if (out.problem.empty()) out.problem = readManifest(zip, entries, out.manifest, manifestJson);
  // The manifest must be byte for byte the one that was hashed when the bundle was verified.
  if (out.problem.empty() && verified != nullptr &&
      common::Sha256::hex(manifestJson.data(), manifestJson.size()) != verified->manifestSha256) {
    out.problem = std::string(kManifestName) + " is not the one that was checked";
  }
  if (out.problem.empty()) out.problem = readSignature(zip, entries, out.signature);
  if (out.problem.empty()) out.problem = matchNames(*out.manifest, entries);
  if (!out.problem.empty()) return nullptr;

  std::unique_ptr<Bundle> bundle(new Bundle);
  for (const ManifestSlot& claimed : out.manifest->slots) {
    // matchNames has confirmed that each slot's file is an entry, so find_if cannot reach the end
    // here.
    const Entry& entry = *std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == claimed.file; });
    const auto slot = static_cast<std::size_t>(claimed.slot);
    out.members.emplace_back();
    // verified == nullptr selects a whole read; a verified open reads only the header areas.
    if (!checkMember(zip, entry, claimed, progress, verified == nullptr, out.members.back(), bundle->headers_.at(slot))) {
      // checkMember returns false only for a stop asked by the progress.
      out.problem = kStopped;
      return nullptr;
    }
    bundle->indices_.at(slot) = entry.index;
  }
  if (verified != nullptr) {
    // A verified open takes the earlier archive hash rather than reading the whole file again.
    out.sha256 = verified->sha256;
  } else {
    bool stopped = false;
    out.sha256 = hashArchive(*archive, progress, stopped);
    if (stopped) out.problem = kStopped;
    else if (out.sha256.empty()) out.problem = "the archive cannot be read whole";
  }
  // ok() also fails when a member had mismatches or download-file problems; these stay in
  // out.members for the caller.
  if (!out.ok()) return nullptr;

  // The bundle's fields are set only once the whole check has passed.
  bundle->path_ = path;
  bundle->archive_ = archive;
  bundle->manifest_ = *out.manifest;
  bundle->manifestJson_ = std::move(manifestJson);
  bundle->signature_ = out.signature;
  bundle->sha256_ = out.sha256;
  return bundle;
}

std::unique_ptr<Bundle> openBundle(const std::string& path, BundleCheck* check, const Progress& progress) {
  BundleCheck local;
  // A null `check` still needs somewhere to write, so a local one is filled and then dropped.
  return openChecked(path, check != nullptr ? *check : local, progress, nullptr);
}

std::unique_ptr<Bundle> openVerifiedBundle(const std::string& path, const VerifiedBundle& verified, BundleCheck* check) {
  BundleCheck local;
  // A verified open reports no progress.
  return openChecked(path, check != nullptr ? *check : local, {}, &verified);
}

bool looksLikeArchive(const std::string& path) {
  const int fd = common::openInputFile(path);
  if (fd < 0) return false;
  // Only the first four bytes are compared; the rest of the file is not examined.
  const bool zip = startsAsArchive(fd);
  ::close(fd);
  return zip;
}

}  // namespace vantor::bundle
