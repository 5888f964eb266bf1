// Whom a command trusts to sign a release bundle: the trusted keys folder and --trusted-key FILE
// (any number of times), and whether it requires a signature (the setting, or
// --require-signature). Read by vantor bundle check, inspect, download and station alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundle/signature.h"
#include "common/args.h"

namespace vantor::release {

struct TrustOptions {
  std::vector<std::string> keyFiles;  // --trusted-key, as absolute paths
  bool requireSignature = false;      // --require-signature

  // The same options again, for a program this one starts.
  std::vector<std::string> arguments() const;
};

// Reads --trusted-key and --require-signature; the usage error, or "".
std::string readTrustOptions(const common::Args& args, TrustOptions& trust);

// The verdict on a bundle's signature (its manifest's text and its signature member) with the
// trusted keys and the setting; false with `problem` set when the keys or the setting cannot be
// read. `required` receives whether a signature is required (the option or the setting).
bool judgeBundleSignature(const std::string& manifestJson, const std::optional<std::string>& signature,
                          const TrustOptions& trust, bundle::SignatureVerdict& verdict, bool& required,
                          std::string& problem);

}  // namespace vantor::release
