/*
 * Signs a checked bundle's manifest and rewrites the archive with the signature member. signBundle
 * refuses a bundle openBundle refuses, signs the manifest bytes, reopens the archive on one
 * descriptor, and copies its members into the output file's temporary through copyAndSign and
 * addMember. The copy is then checked with openBundle and its signature judged against the signing
 * key alone; commit runs only after both pass.
 */
#include "bundle/bundle_signing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>

#include "bundle/archive_file.h"
#include "bundle/bundle_reader.h"
#include "bundle/signature.h"
#include "bundle/zip_sources.h"
#include "common/input_file.h"
#include "common/output_file.h"

namespace vantor::bundle {
namespace {

using common::FileError;

// A regular file with mode 0644; shifted left by 16 it fills the upper half of a member's external
// attributes, where Unix modes sit.
constexpr mode_t kMemberMode = S_IFREG | 0644;

// Adds a stored member whose data `source` gives (taken over by the archive in any case), with
// the given attributes and time.
bool addMember(zip_t* zip, const char* name, zip_source_t* source, zip_uint32_t attributes, std::time_t time) {
  // A source that could not be made counts as a failure before anything is added.
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // A failed add leaves the source with the caller, so it is freed here; an added source belongs
    // to the archive.
    zip_source_free(source);
    return false;
  }
  const auto i = static_cast<zip_uint64_t>(index);
  // Every member is stored uncompressed, since openBundle refuses compressed members, and is given
  // Unix attributes and a modification time.
  return zip_set_file_compression(zip, i, ZIP_CM_STORE, 0) == 0 &&
         zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, attributes) == 0 &&
         zip_file_set_mtime(zip, i, time, 0) == 0;
}

// Copies every member of `from` but an old signature into `to`, then adds `signature`.
bool copyAndSign(zip_t* from, zip_t* to, const std::string& signature) {
  const zip_int64_t count = zip_get_num_entries(from, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(from, index, ZIP_FL_ENC_RAW, &st) != 0) return false;
    // The old signature is left out, so the new one replaces it and no name appears twice, which
    // openBundle would refuse.
    if (std::string(st.name) == kSignatureName) continue;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = static_cast<zip_uint32_t>(kMemberMode) << 16;
    // Attributes that cannot be read, or that belong to another system, fall back to the
    // regular-file mode, so the copy passes the regular-file check.
    if (zip_file_get_external_attributes(from, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX) {
      attributes = static_cast<zip_uint32_t>(kMemberMode) << 16;
    }
    // The source reads the member's bytes out of `from`, which must therefore stay open until `to`
    // is closed.
    if (!addMember(to, st.name, zip_source_zip(to, from, index, 0, 0, -1), attributes, st.mtime)) return false;
  }
  return addMember(to, kSignatureName, zip_source_buffer(to, signature.data(), signature.size(), 0),
                   static_cast<zip_uint32_t>(kMemberMode) << 16, std::time(nullptr));
}

}  // namespace

std::string defaultTrustedComment(const std::string& fileName) {
  // The three fields are separated by tabs, and the timestamp is in seconds since the epoch.
  return "timestamp:" + std::to_string(static_cast<long long>(std::time(nullptr))) + "\tfile:" + fileName + "\thashed";
}

FileError signBundle(const std::string& path, const minisign::SecretKey& key, const std::string& trustedComment,
                     const Progress& progress) {
  BundleCheck check;
  const auto bundle = openBundle(path, &check, progress);
  if (!bundle) return check.failure();
  // The signature covers the manifest exactly as the archive holds it.
  const std::string signature = key.sign(bundle->manifestJson(), trustedComment);

  FileError error;
  std::uint64_t length = 0;  // from the open's own fstat
  const int fd = common::openInputFile(path, &error, &length);
  if (fd < 0) return error;
  const detail::ArchiveFile archive(fd, length, detail::modificationNs(fd));
  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_t* from = archive.openZip(&zipError);
  if (from == nullptr) {
    const std::string reason = detail::errorText(&zipError);
    zip_error_fini(&zipError);
    return FileError::because(path, "it cannot be read again: " + reason);
  }
  zip_error_fini(&zipError);
  // Closes `from` on every later return, after `to` has been closed or discarded, because the copy
  // sources read from it.
  const std::unique_ptr<zip_t, void (*)(zip_t*)> fromCloser(from, zip_discard);

  common::OutputFile file;
  if (!file.create(path)) return file.failure();
  std::string reason;
  zip_t* to = detail::openOutputArchive(file, reason);
  if (to == nullptr) return FileError::because(path, "the signed archive cannot be started: " + reason);
  // libzip writes the new archive during zip_close, so a failure while copying members shows up
  // here as well.
  if (!copyAndSign(from, to, signature) || zip_close(to) != 0) {
    // The reason is taken from `to` before zip_discard frees it.
    const std::string reason = detail::errorText(to);
    zip_discard(to);
    file.discard();
    // A failure to discard the temporary is reported before the archive's own reason.
    if (file.failed()) return file.failure();
    return FileError::because(path, "the signed archive cannot be written: " + reason);
  }
  if (!file.finish()) return file.failure();

  // The copy must hold the manifest that was signed, and the signature must check out with the
  // key that made it.
  BundleCheck copy;
  // The temporary is checked in full again, the same way every bundle is read.
  const auto signedBundle = openBundle(file.tempPath(), &copy, progress);
  if (!signedBundle) {
    return FileError::because(path, "the signed bundle does not check out, so it was not kept (did the bundle change "
                                    "while it was read?): " + copy.failure().reason());
  }
  // The trust set holds only the public key of `key`, so a Trusted verdict shows that this key
  // made the signature.
  TrustedKeys own;
  own.keys.push_back({"", key.publicKey()});
  const SignatureVerdict verdict = judgeSignature(bundle->manifestJson(), signedBundle->signature(), own);
  if (signedBundle->manifestJson() != bundle->manifestJson() || verdict.state != SignatureVerdict::State::Trusted) {
    return FileError::because(path, "the signed bundle's signature does not check out, so it was not kept" +
                                        (verdict.problem.empty() ? std::string() : ": " + verdict.problem));
  }
  // The temporary replaces the bundle only here; every return above leaves the bundle at `path`
  // untouched.
  if (!file.commit()) return file.failure();
  return {};
}

}  // namespace vantor::bundle
