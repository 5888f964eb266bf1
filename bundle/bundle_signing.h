// Signing a release bundle: its manifest's signature (bundle/signature.h) added as the member
// "manifest.json.minisig", replacing one it held before.
//
// The bundle is checked whole first (a bundle that does not check out is not signed), then
// written anew under a temporary name beside it: every member copied as it is, stored, then the
// signature. The copy is checked whole again, its manifest must be the one signed and its
// signature must verify, and only then does it replace the bundle; on any failure the bundle
// keeps what it held and no temporary is left.
#pragma once

#include <string>

#include "bundle/minisign.h"
#include "bundle/progress.h"
#include "common/file_error.h"

namespace vantor::bundle {

// minisign's own trusted comment for a file it signs: "timestamp:T\tfile:NAME\thashed".
std::string defaultTrustedComment(const std::string& fileName);

// Signs the bundle at `path` with `key`, the signature carrying `trustedComment` (one line);
// `progress` is told how far each of the two checks has come. The failure names the bundle.
common::FileError signBundle(const std::string& path, const minisign::SecretKey& key, const std::string& trustedComment,
                             const Progress& progress = {});

}  // namespace vantor::bundle
