/*
 * Loads the trusted public keys and the require-signature setting, and judges a bundle's minisign
 * signature against those keys. readTrustedKeys reads the sorted "*.pub" files of the folder
 * first, then each named file, and stops at the first one that cannot be read or parsed. Keys are
 * appended to the caller's TrustedKeys as they are read. judgeSignature parses the signature and
 * looks its key ID up in those keys before verifying anything, so a signature by an unknown key
 * comes out as UntrustedKey rather than Refused. SignatureVerdict turns the outcome into a line, a
 * state name and, given the setting, a refusal.
 */
#include "bundle/signature.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/input_file.h"

namespace vantor::bundle {
namespace {

// A key file longer than this is no key file.
constexpr std::uint64_t kKeyFileLimit = 64 * 1024;

// An unset variable reads as "", so callers treat an empty and an unset variable alike.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Strips spaces, tabs and carriage returns from both ends, so " yes\r" becomes "yes". An all-blank
// line gives "" through the npos check.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// yes/no as the setting takes it.
std::optional<bool> yesNo(const std::string& text) {
  // Only these exact spellings count; "Yes" or "on" gives nullopt, which callers report as an
  // error.
  if (text == "yes" || text == "1" || text == "true") return true;
  if (text == "no" || text == "0" || text == "false") return false;
  return std::nullopt;
}

bool readKeyFile(const std::string& path, TrustedKeys& keys, std::string& problem) {
  common::FileError error;
  const auto length = common::inputFileLength(path, error);
  std::vector<std::uint8_t> bytes;
  // The size is checked before any byte is read, so an oversized file is refused unread. A length
  // that cannot be found falls to the next branch and reports the reason inputFileLength gave.
  if (length && *length > kKeyFileLimit) {
    problem = "the trusted key " + path + " is refused: it is longer than a public key file can be";
    return false;
  }
  if (!length || !common::readInputFile(path, bytes, &error)) {
    problem = "the trusted key " + path + " cannot be read: " + error.reason();
    return false;
  }
  std::string why;
  const auto key = minisign::parsePublicKey(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
  if (!key) {
    problem = "the trusted key " + path + " is refused: " + why;
    return false;
  }
  // Keys are appended in reading order. A second file with the same key ID is kept too, but find
  // returns the first.
  keys.keys.push_back({path, *key});
  return true;
}

// A trusted comment as a terminal may show it: control characters (a carriage return could
// overwrite what the line says) become '?'.
std::string shown(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Tab is kept; every other byte below 0x20, and DEL, becomes '?'. Bytes from 0x80 up pass
    // unchanged, so UTF-8 text survives.
    if ((u < 0x20 && c != '\t') || u == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

const TrustedKey* TrustedKeys::find(const minisign::KeyId& id) const {
  // Linear search that returns the first key whose ID matches.
  const auto it = std::find_if(keys.begin(), keys.end(), [&](const TrustedKey& k) { return k.key.id == id; });
  return it == keys.end() ? nullptr : &*it;
}

std::string trustedKeysFolder() {
  const std::string given = env("VANTOR_TRUSTED_KEYS");
  // An empty VANTOR_TRUSTED_KEYS counts as unset and falls back to the folder the build names.
  return given.empty() ? std::string(VANTOR_TRUSTED_KEYS_DIR) : given;
}

std::string signingSettingsFile() {
  const std::string given = env("VANTOR_SIGNING_CONFIG");
  return given.empty() ? std::string(VANTOR_SIGNING_CONF) : given;
}

bool readTrustedKeys(const std::string& folder, const std::vector<std::string>& files, TrustedKeys& keys,
                     std::string& problem) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A folder that is missing or is not a directory is skipped without a problem, and only the
  // named files are read.
  if (!folder.empty() && fs::is_directory(folder, error)) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".pub") found.push_back(entry.path().string());
    }
    // The directory iterator reports its failure through `error`, which is checked once, after the
    // loop.
    if (error) {
      problem = "the trusted keys folder " + folder + " cannot be read: " + error.message();
      return false;
    }
    // Sorting makes the order of the keys, and so which file a duplicate ID resolves to,
    // independent of the directory's listing order.
    std::sort(found.begin(), found.end());
    for (const std::string& path : found) {
      if (!readKeyFile(path, keys, problem)) return false;
    }
  }
  for (const std::string& path : files) {
    if (!readKeyFile(path, keys, problem)) return false;
  }
  return true;
}

bool requireSignatureSetting(bool& required, std::string& problem) {
  required = false;
  const std::string path = signingSettingsFile();
  // A settings file that is missing or unreadable ends the loop at once, so `required` stays false
  // unless the variable sets it.
  std::ifstream in(path);
  int number = 0;
  for (std::string line; in && std::getline(in, line);) {
    ++number;
    // Text from '#' on is a comment. For example, "require-signature = yes  # on" gives the key
    // "require-signature" and the value "yes".
    line = trimmed(line.substr(0, line.find('#')));
    const auto equals = line.find('=');
    // Lines that are blank, have no '=', or set another key are skipped. Every matching line is
    // applied in turn, so the last one decides.
    if (line.empty() || equals == std::string::npos || trimmed(line.substr(0, equals)) != "require-signature") continue;
    const std::string value = trimmed(line.substr(equals + 1));
    const auto setting = yesNo(value);
    if (!setting) {
      problem = path + ", line " + std::to_string(number) + ": require-signature is \"" + value + "\", not yes or no";
      return false;
    }
    required = *setting;
  }
  // A non-empty variable overrides the file. The file is still read first, so a bad value there
  // fails even when the variable is set.
  if (const char* given = std::getenv("VANTOR_REQUIRE_SIGNATURE"); given != nullptr && *given != '\0') {
    const auto setting = yesNo(given);
    if (!setting) {
      problem = std::string("VANTOR_REQUIRE_SIGNATURE is \"") + given + "\", not yes or no";
      return false;
    }
    required = *setting;
  }
  return true;
}

std::string SignatureVerdict::line() const {
  // Built in every case but used only by the two signed states.
  const std::string signer = "signed by key ID " + keyId + " (trusted comment " + shown(trustedComment) + "), ";
  switch (state) {
    case State::Unsigned: return "unsigned";
    case State::Trusted: return signer + "trusted";
    case State::UntrustedKey: return signer + "untrusted key";
    case State::Refused: break;
  }
  return "the signature is refused: " + problem;
}

const char* SignatureVerdict::stateName() const {
  switch (state) {
    case State::Unsigned: return "unsigned";
    case State::Trusted: return "trusted";
    case State::UntrustedKey: return "untrusted key";
    case State::Refused: break;
  }
  return "refused";
}

std::string SignatureVerdict::refusal(bool required) const {
  // A refused signature blocks use whether or not a signature is required, and its reason is
  // prefixed with the member's name.
  if (state == State::Refused) return std::string(kSignatureName) + ": " + problem;
  if (!required) return {};
  if (state == State::Unsigned) return "it is unsigned, and a signature by a trusted key is required";
  if (state == State::UntrustedKey) return "it is signed by key ID " + keyId + ", which is not trusted here, and a signature by a trusted key is required";
  // Trusted, or not required: nothing stands in the way.
  return {};
}

SignatureVerdict judgeSignature(const std::string& manifestJson, const std::optional<std::string>& signature,
                                const TrustedKeys& trusted) {
  SignatureVerdict verdict;
  // With no signature member the default verdict is returned: Unsigned, with every text field
  // empty.
  if (!signature) return verdict;
  std::string problem;
  const auto parsed = minisign::parseSignature(*signature, problem);
  if (!parsed) {
    verdict.state = SignatureVerdict::State::Refused;
    verdict.problem = "it cannot be read: " + problem;
    return verdict;
  }
  // The key ID and comment are filled in before the lookup, so UntrustedKey and Refused verdicts
  // still name the signer.
  verdict.keyId = minisign::keyIdText(parsed->id);
  verdict.trustedComment = parsed->trustedComment;
  const TrustedKey* key = trusted.find(parsed->id);
  if (key == nullptr) {
    verdict.state = SignatureVerdict::State::UntrustedKey;
    return verdict;
  }
  verdict.keyFile = key->file;
  // The manifest text is checked exactly as passed in; any difference from the signed bytes
  // refuses it.
  problem = minisign::verifyProblem(key->key, *parsed, manifestJson);
  if (!problem.empty()) {
    verdict.state = SignatureVerdict::State::Refused;
    verdict.problem = "by key ID " + verdict.keyId + ": " + problem;
    return verdict;
  }
  verdict.state = SignatureVerdict::State::Trusted;
  return verdict;
}

std::string signingKeyId(const std::optional<std::string>& signature) {
  if (!signature) return {};
  std::string problem;
  const auto parsed = minisign::parseSignature(*signature, problem);
  // A signature that cannot be parsed gives "" here, the same as no signature; its parse problem
  // is dropped.
  return parsed ? minisign::keyIdText(parsed->id) : std::string();
}

}  // namespace vantor::bundle
