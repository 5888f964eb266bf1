// Which release a download sends: the bundle its files are members of. The log's records, the
// result events and the panels name it so; bundle/ makes it from an opened bundle.
#pragma once

#include <string>

namespace vantor::download {

// The release bundle a download sends from; all empty for loose files.
struct ReleaseBundle {
  std::string file;    // the bundle's path, as given
  std::string label;
  std::string sha256;      // of the archive file
  std::string signingKey;  // the key ID that signed it; "" when unsigned
  std::string signature;   // who signed it, as shown ("signed by key ID ..., trusted"); "" when not judged
  bool empty() const { return file.empty(); }
};

}  // namespace vantor::download
