/*
 * Turns the trust options into arguments and back, and joins them with the signature setting to
 * judge a bundle.
 */
#include "release/bundle_trust.h"

#include <filesystem>

namespace vantor::release {

std::vector<std::string> TrustOptions::arguments() const {
  std::vector<std::string> words;
  // Each key file gets its own --trusted-key pair, so the program started reads them back as
  // separate values.
  for (const std::string& file : keyFiles) words.insert(words.end(), {"--trusted-key", file});
  if (requireSignature) words.push_back("--require-signature");
  return words;
}

std::string readTrustOptions(const common::Args& args, TrustOptions& trust) {
  for (const std::string& file : args.values("--trusted-key")) {
    if (file.empty()) return "--trusted-key needs a file";
    std::error_code error;
    // The error_code overload does not throw; when making the path absolute fails, it is kept as
    // given.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    trust.keyFiles.push_back(error ? file : absolute.string());
  }
  trust.requireSignature = args.has("--require-signature");
  return {};
}

bool judgeBundleSignature(const std::string& manifestJson, const std::optional<std::string>& signature,
                          const TrustOptions& trust, bundle::SignatureVerdict& verdict, bool& required,
                          std::string& problem) {
  if (!bundle::requireSignatureSetting(required, problem)) return false;
  // The option can only add the requirement; it cannot lift one the setting imposes.
  required = required || trust.requireSignature;
  bundle::TrustedKeys keys;
  // On failure to read the keys, false is returned and `verdict` is left untouched.
  if (!bundle::readTrustedKeys(bundle::trustedKeysFolder(), trust.keyFiles, keys, problem)) return false;
  verdict = bundle::judgeSignature(manifestJson, signature, keys);
  return true;
}

}  // namespace vantor::release
