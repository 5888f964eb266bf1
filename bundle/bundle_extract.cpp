#include "bundle/bundle_extract.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/output_file.h"
#include "common/sha256.h"
#include "download/slot_table.h"

namespace vantor::bundle {
namespace {

using common::FileError;

constexpr std::size_t kPiece = std::size_t{1} << 16;

// A name in the folder that must not be written through: a link, or no regular file.
FileError targetProblem(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FileError{} : FileError::ofErrno(path, errno);
  if (S_ISLNK(st.st_mode)) return FileError::because(path, "it is a symbolic link; nothing is written through it");
  if (!S_ISREG(st.st_mode)) return FileError::because(path, "it is not a regular file");
  return {};
}

FileError writeFailure(const common::OutputFile& file) {
  FileError error = file.failure();
  error.detail = "it cannot be written";
  return error;
}

// Streams a slot's member into `file`'s temporary for `path`, hashing it on the way; finished,
// not yet in place.
FileError extractMember(const Bundle& bundle, const ManifestSlot& slot, const std::string& path, const Progress& progress,
                        common::OutputFile& file) {
  std::string problem;
  const auto reader = bundle.openMember(slot.slot, &problem);
  if (!reader) return FileError::because(bundle.path(), problem);
  if (!file.create(path)) return writeFailure(file);
  common::Sha256 digest;
  std::vector<std::uint8_t> piece(kPiece);
  std::uint64_t done = 0;
  while (done < reader->size()) {
    const long long n = reader->readAt(done, piece.data(), piece.size());
    if (n < 0) return FileError::because(bundle.path(), slot.file + ": " + reader->problem());
    if (n == 0) break;
    digest.update(piece.data(), static_cast<std::size_t>(n));
    if (!file.write(piece.data(), static_cast<std::size_t>(n))) return writeFailure(file);
    done += static_cast<std::uint64_t>(n);
    if (progress && !progress(download::slotLabel(slot.slot), done, reader->size())) {
      return FileError::because(path, "stopped; it was not written");
    }
  }
  if (done != slot.size || digest.finishHex() != slot.sha256) {
    return FileError::because(bundle.path(), slot.file + ": the archive changed since it was checked; " + path + " was not written");
  }
  if (!file.finish()) return writeFailure(file);
  return {};
}

}  // namespace

FileError extractBundle(const Bundle& bundle, const std::string& folder, const Progress& progress,
                        std::vector<std::string>* written) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return FileError::ofErrno(folder, made ? made.value() : errno);
  if (!S_ISDIR(st.st_mode)) return FileError::because(folder, "it is not a folder");
  const std::string base = folder.back() == '/' ? folder : folder + "/";

  const Manifest& manifest = bundle.manifest();
  std::vector<std::string> targets{base + kManifestName};
  for (const ManifestSlot& s : manifest.slots) targets.push_back(base + s.file);
  for (const std::string& target : targets) {
    if (FileError problem = targetProblem(target); problem.failed()) return problem;
  }

  // Every file is written under a temporary name beside its own and renamed into place only
  // once all are complete, the manifest last: a full disk, a member that no longer matches or a
  // stop leaves the folder as it was.
  std::vector<std::unique_ptr<common::OutputFile>> files;
  for (std::size_t i = 0; i < manifest.slots.size(); ++i) {
    files.push_back(std::make_unique<common::OutputFile>());
    if (FileError error = extractMember(bundle, manifest.slots[i], targets[i + 1], progress, *files.back());
        error.failed()) {
      return error;
    }
  }
  files.push_back(std::make_unique<common::OutputFile>());
  common::OutputFile& manifestFile = *files.back();
  if (!manifestFile.create(targets.front()) ||
      !manifestFile.write(bundle.manifestJson().data(), bundle.manifestJson().size()) || !manifestFile.finish()) {
    return writeFailure(manifestFile);
  }
  for (const auto& file : files) {
    if (!file->commit()) return writeFailure(*file);
    if (written != nullptr) written->push_back(file->path());
  }
  return {};
}

}  // namespace vantor::bundle
