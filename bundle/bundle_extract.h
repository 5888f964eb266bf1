// Unpacking a checked bundle into a folder: each slot's download file and the manifest, under
// their own names, each through the project's output writer, all renamed into place only once
// every one is complete, so an extraction is whole or leaves the folder as it was.
// Member names are plain file names (openBundle refused any other), and a name in the folder
// that is a link or anything but a regular file is refused rather than written through, so
// nothing is ever written outside the folder. Each member is hashed again as it is written and
// kept only when it matches the manifest.
#pragma once

#include <string>
#include <vector>

#include "bundle/bundle_reader.h"
#include "bundle/progress.h"
#include "common/file_error.h"

namespace vantor::bundle {

// Writes into `folder` (made when missing); `written` receives each file's path once it is in
// place. The failure names the file it is about; no file of the bundle is then put in place.
common::FileError extractBundle(const Bundle& bundle, const std::string& folder, const Progress& progress = {},
                                std::vector<std::string>* written = nullptr);

}  // namespace vantor::bundle
