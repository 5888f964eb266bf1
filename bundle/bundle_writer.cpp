#include "bundle/bundle_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bundle/bundle_reader.h"
#include "bundle/member_check.h"
#include "bundle/member_names.h"
#include "bundle/signature.h"
#include "bundle/zip_sources.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/sha256.h"
#include "download/slot_table.h"

namespace vantor::bundle {
namespace {

using common::FileError;

constexpr std::size_t kPiece = std::size_t{1} << 16;
constexpr mode_t kMemberMode = S_IFREG | 0644;

// One slot's download file, open from its check to the end of the job, so every read of it
// reads the same file whatever happens to its name meanwhile.
struct Input {
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (fd >= 0) ::close(fd);
  }
  std::string path;
  std::string name;  // the member's
  int fd = -1;
  struct stat st {};
  ManifestSlot entry;
};

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens and checks a slot's file; its manifest entry has all but the digest.
FileError openInput(int slot, const std::string& path, Input& in) {
  FileError error;
  in.path = path;
  in.fd = common::openInputFile(path, &error);
  if (in.fd < 0) return error;
  if (::fstat(in.fd, &in.st) != 0) return FileError::ofErrno(path, errno);
  in.name = fileNameOf(path);
  if (const std::string problem = memberNameProblem(in.name); !problem.empty()) {
    return FileError::because(path, "its name cannot be a bundle member's: " + problem);
  }
  if (in.name == kManifestName) {
    return FileError::because(path, std::string("its name is that of the bundle's own ") + kManifestName);
  }
  std::uint8_t head[format::kHeaderAreaSize];
  const long long n = common::readUpTo(in.fd, head, sizeof head, 0);
  if (n < 0) return FileError::ofErrno(path, errno);
  const auto size = static_cast<std::uint64_t>(in.st.st_size);
  const inspect::Inspection inspection = checkDownloadFile({head, static_cast<std::size_t>(n)}, size);
  if (const auto problems = downloadFileProblems(inspection); !problems.empty()) {
    return FileError::because(path, "it is no sound download file: " + problems.front());
  }
  in.entry.slot = slot;
  in.entry.file = in.name;
  in.entry.size = size;
  in.entry.port = inspection.header.port;
  in.entry.flashKind = inspection.header.flashKind;
  in.entry.startAddress = inspection.header.startAddress;
  return {};
}

// The job's progress over all its reading: each file once for its digest, once into the archive
// and once in the check, and the archive once more in the check (counted as the files' size).
class JobProgress {
 public:
  JobProgress(const Progress& progress, std::uint64_t bytes) : progress_(progress), bytes_(bytes) {}
  // `done` bytes into the current phase; false when the job is to stop.
  bool at(std::uint64_t done) { return report(base_ + done); }
  // The next phase starts `length` bytes further on.
  void advance(std::uint64_t length) { base_ += length; }
  // The check's reading as openBundle reports it: each member, then the archive whole.
  bool check(const std::string& what, std::uint64_t done, std::uint64_t total) {
    if (what.empty()) {
      const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
      return report(3 * bytes_ + static_cast<std::uint64_t>(share * static_cast<double>(bytes_)));
    }
    if (what != member_) {
      base_ += memberLength_;
      member_ = what;
      memberLength_ = total;
    }
    return at(done);
  }

 private:
  bool report(std::uint64_t position) {
    return !progress_ || progress_("", std::min(position, 4 * bytes_), 4 * bytes_);
  }
  const Progress& progress_;
  std::uint64_t bytes_;
  std::uint64_t base_ = 0;
  std::string member_;
  std::uint64_t memberLength_ = 0;
};

// Reads a file whole for its SHA-256; "" when it could not be read as long as it was.
std::string digestOf(const Input& in, JobProgress& progress, bool& stopped) {
  common::Sha256 digest;
  std::vector<std::uint8_t> piece(kPiece);
  std::uint64_t done = 0;
  while (done < in.entry.size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), in.entry.size - done));
    const long long n = common::readUpTo(in.fd, piece.data(), want, static_cast<long long>(done));
    if (n <= 0) return {};
    digest.update(piece.data(), static_cast<std::size_t>(n));
    done += static_cast<std::uint64_t>(n);
    if (!progress.at(done)) {
      stopped = true;
      return {};
    }
  }
  return digest.finishHex();
}

// Adds a stored member whose data `source` gives (taken over by the archive in any case).
bool addMember(zip_t* zip, const std::string& name, zip_source_t* source, std::time_t time) {
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  const auto i = static_cast<zip_uint64_t>(index);
  return zip_set_file_compression(zip, i, ZIP_CM_STORE, 0) == 0 &&
         zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(kMemberMode) << 16) == 0 &&
         zip_file_set_mtime(zip, i, time, 0) == 0;
}

FileError stoppedError(const std::string& output) { return FileError::because(output, "stopped; nothing was written"); }

using Inputs = std::vector<std::unique_ptr<Input>>;

// Opens and checks every slot's file; refused by name when two would be one member or one is
// the output itself. `bytes` gets their length together.
FileError gatherInputs(const BundleRequest& request, Inputs& inputs, std::uint64_t& bytes) {
  const std::string& output = request.output;
  bytes = 0;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    const std::string& path = request.files.at(static_cast<std::size_t>(slot));
    if (path.empty()) continue;
    auto in = std::make_unique<Input>();
    if (FileError error = openInput(slot, path, *in); error.failed()) return error;
    for (const auto& other : inputs) {
      if (other->name == in->name) {
        return FileError::because(path, std::string("its name is that of the ") + download::slotLabel(other->entry.slot) +
                                            " slot's file " + other->path + "; a bundle holds each name once");
      }
    }
    bytes += in->entry.size;
    inputs.push_back(std::move(in));
  }
  if (inputs.empty()) return FileError::because(output, "no file to bundle");
  struct stat target {};
  if (::stat(common::resolveOutputTarget(output).c_str(), &target) == 0) {
    for (const auto& in : inputs) {
      if (target.st_dev == in->st.st_dev && target.st_ino == in->st.st_ino) {
        return FileError::because(output, std::string("it is the ") + download::slotLabel(in->entry.slot) +
                                              " slot's file; the bundle would replace it");
      }
    }
  }
  return {};
}

// The manifest: each file read whole for its digest.
FileError describeInputs(const Inputs& inputs, const std::string& output, JobProgress& job, Manifest& manifest) {
  for (const auto& in : inputs) {
    bool stopped = false;
    in->entry.sha256 = digestOf(*in, job, stopped);
    if (stopped) return stoppedError(output);
    if (in->entry.sha256.empty()) return FileError::because(in->path, "it could not be read whole; did it change meanwhile?");
    job.advance(in->entry.size);
    manifest.slots.push_back(in->entry);
  }
  return {};
}

// The archive into `file`'s temporary: the manifest, its signature when there is one, then each
// file as a stored member.
FileError writeArchive(common::OutputFile& file, const std::string& manifestJson, const std::string& signature,
                       const Inputs& inputs, std::time_t now, JobProgress& job) {
  const std::string& output = file.path();
  std::string reason;
  zip_t* zip = detail::openOutputArchive(file, reason);
  if (zip == nullptr) return FileError::because(output, "the archive cannot be started: " + reason);

  bool stopped = false;
  bool added = addMember(zip, kManifestName, zip_source_buffer(zip, manifestJson.data(), manifestJson.size(), 0), now);
  if (added && !signature.empty()) {
    added = addMember(zip, kSignatureName, zip_source_buffer(zip, signature.data(), signature.size(), 0), now);
  }
  std::uint64_t base = 0;
  for (const auto& in : inputs) {
    if (!added) break;
    const std::uint64_t before = base;
    detail::ReadHook hook = [&job, &stopped, before](std::uint64_t done) {
      stopped = stopped || !job.at(before + done);
      return !stopped;
    };
    added = addMember(zip, in->name, detail::descriptorSource(in->fd, in->entry.size, now, hook, nullptr), now);
    base += in->entry.size;
  }
  if (!added || zip_close(zip) != 0) {
    const std::string reason = detail::errorText(zip);
    zip_discard(zip);
    file.discard();
    if (stopped) return stoppedError(output);
    if (file.failed()) return file.failure();
    return FileError::because(output, "the archive cannot be written: " + reason);
  }
  return {};
}

// Reads the finished temporary back as every bundle is read; a file that changed while it was
// read shows here.
FileError verifyWritten(const common::OutputFile& file, JobProgress& job, BundleCheck& check) {
  const std::string& output = file.path();
  bool stopped = false;
  const auto bundle = openBundle(file.tempPath(), &check, [&](const std::string& what, std::uint64_t done, std::uint64_t total) {
    stopped = stopped || !job.check(what, done, total);
    return !stopped;
  });
  if (stopped) return stoppedError(output);
  if (bundle == nullptr) {
    return FileError::because(output, "the bundle written does not check out, so it was not kept (did a file change while "
                                      "it was read?): " + check.failure().reason());
  }
  return {};
}

}  // namespace

FileError createBundle(const BundleRequest& request, const Progress& progress, WrittenBundle* written) {
  const std::string& output = request.output;
  if (const std::string problem = labelProblem(request.label); !problem.empty()) return FileError::because(output, problem);
  Inputs inputs;
  std::uint64_t bytes = 0;
  if (FileError error = gatherInputs(request, inputs, bytes); error.failed()) return error;

  JobProgress job(progress, bytes);
  Manifest manifest;
  manifest.label = request.label;
  const std::time_t now = std::time(nullptr);
  manifest.created = utcTime(now);
  if (FileError error = describeInputs(inputs, output, job, manifest); error.failed()) return error;
  std::string manifestJson;
  try {
    manifestJson = manifestText(manifest);
  } catch (const std::invalid_argument&) {
    return FileError::because(output, "the label or a file name is not valid UTF-8");
  }

  common::OutputFile file;
  if (!file.create(output)) return file.failure();
  const std::string signature = request.sign ? request.sign(manifestJson) : std::string();
  if (request.sign && signature.empty()) return FileError::because(output, "the manifest could not be signed");
  if (FileError error = writeArchive(file, manifestJson, signature, inputs, now, job); error.failed()) return error;
  job.advance(bytes);
  if (!file.finish()) return file.failure();
  BundleCheck check;
  if (FileError error = verifyWritten(file, job, check); error.failed()) return error;
  if (!file.commit()) return file.failure();
  if (written != nullptr) {
    written->manifest = manifest;
    written->size = check.size;
    written->sha256 = check.sha256;
  }
  return {};
}

}  // namespace vantor::bundle
