// Who signed a release bundle, and whether this station trusts them.
//
// A signed bundle carries "manifest.json.minisig": a minisign signature (bundle/minisign.h) of
// manifest.json exactly as the archive holds it. The manifest holds every member's SHA-256, so
// the signature covers every byte that is sent. A firmware team can make it with minisign itself
// (minisign -Sm manifest.json, then add the .minisig to the archive, stored: zip -0), and a
// station can check it with minisign -V as well as here.
//
// The trusted keys are minisign public key files: every "*.pub" in the trusted keys folder
// (VANTOR_TRUSTED_KEYS, else the one the build names) and each file given by name. Whether
// a signature is required comes from the setting "require-signature = yes" in the signing
// settings file, or VANTOR_REQUIRE_SIGNATURE (yes/no, 1/0) over it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundle/minisign.h"

namespace vantor::bundle {

inline constexpr const char* kSignatureName = "manifest.json.minisig";
// A signature member longer than this is refused unread.
inline constexpr std::uint64_t kSignatureLimit = 64 * 1024;

struct TrustedKey {
  std::string file;
  minisign::PublicKey key;
};

struct TrustedKeys {
  std::vector<TrustedKey> keys;
  const TrustedKey* find(const minisign::KeyId& id) const;
};

// The folder of trusted keys: VANTOR_TRUSTED_KEYS when set, else the one the build names.
std::string trustedKeysFolder();

// Reads every "*.pub" in `folder` (none when it does not exist) and each of `files`. False with
// `problem` naming the file and the reason when one cannot be read or holds no public key.
bool readTrustedKeys(const std::string& folder, const std::vector<std::string>& files, TrustedKeys& keys,
                     std::string& problem);

// The setting that makes a station refuse unsigned and untrusted bundles. False with `problem`
// set (naming the file or variable) when the setting is there but is neither yes nor no.
bool requireSignatureSetting(bool& required, std::string& problem);
// The signing settings file: VANTOR_SIGNING_CONFIG when set, else the one the build names.
std::string signingSettingsFile();

struct SignatureVerdict {
  enum class State { Unsigned, Trusted, UntrustedKey, Refused };
  State state = State::Unsigned;
  std::string keyId;           // "32E4300393D3FA82" when signed
  std::string trustedComment;  // as the signature holds it
  std::string keyFile;         // the trusted key's file, when trusted
  std::string problem;         // why the signature is refused (State::Refused)

  bool isSigned() const { return state != State::Unsigned; }
  // "signed by key ID 32E4... (trusted comment TEXT), trusted", "... untrusted key",
  // "unsigned", or "the signature is refused: REASON".
  std::string line() const;
  // "trusted", "untrusted key", "unsigned" or "refused".
  const char* stateName() const;
  // Why a bundle with this signature cannot be used ("" when it can): a refused signature
  // always; an unsigned bundle or an untrusted key when a signature is `required`.
  std::string refusal(bool required) const;
};

// Judges the signature member's text (nullopt: the bundle has none) of `manifestJson` against
// the trusted keys. A signature that cannot be read, or that a trusted key finds false, is
// refused; one by a key not trusted cannot be checked and is called so.
SignatureVerdict judgeSignature(const std::string& manifestJson, const std::optional<std::string>& signature,
                                const TrustedKeys& trusted);

// The key ID a signature member names, or "" when it holds none that can be read.
std::string signingKeyId(const std::optional<std::string>& signature);

}  // namespace vantor::bundle
