#include "bundle/bundle_extract.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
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

// Streams a slot's member into `path`, hashing it on the way.
FileError extractMember(const Bundle& bundle, const ManifestSlot& slot, const std::string& path, const Progress& progress) {
  std::string problem;
  const auto reader = bundle.openMember(slot.slot, &problem);
  if (!reader) return FileError::because(bundle.path(), problem);
  common::OutputFile file;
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
  if (!file.commit()) return writeFailure(file);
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

  common::OutputFile file;
  if (!file.create(targets.front()) || !file.write(bundle.manifestJson().data(), bundle.manifestJson().size()) ||
      !file.commit()) {
    return writeFailure(file);
  }
  if (written != nullptr) written->push_back(targets.front());
  for (std::size_t i = 0; i < manifest.slots.size(); ++i) {
    if (FileError error = extractMember(bundle, manifest.slots[i], targets[i + 1], progress); error.failed()) return error;
    if (written != nullptr) written->push_back(targets[i + 1]);
  }
  return {};
}

}  // namespace vantor::bundle
