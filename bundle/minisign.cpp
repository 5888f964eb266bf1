/*
 * Reads and writes minisign public keys, secret keys and signatures with libsodium, and signs and
 * verifies with them. Each file is text lines: an untrusted comment, then base64 of fixed-size
 * bytes starting with a two-letter algorithm tag and an 8-byte key ID; a signature adds a trusted
 * comment and a global signature over the signature bytes plus that comment. Parsing, verifying
 * and key reading call initialise first. readSecretKey decodes a secret key file, undoes its
 * scrypt encryption when present, checks its checksum and copies the ID and key into a SecretKey.
 */
#include "bundle/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vantor::bundle::minisign {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// 8 bytes of key ID, the 64-byte Ed25519 secret key and a 32-byte checksum.
constexpr std::size_t kKeynumLength = 8 + crypto_sign_SECRETKEYBYTES + crypto_generichash_BYTES;  // 104
// Algorithm, KDF and checksum tags of 2 bytes each, a 32-byte salt, 8-byte opslimit and memlimit,
// then the key ID block: 158 bytes in all.
constexpr std::size_t kSecretKeyLength = 2 + 2 + 2 + crypto_pwhash_scryptsalsa208sha256_SALTBYTES + 8 + 8 + kKeynumLength;

void initialise() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be started");
}

// The lines of a text, without their ends ("\n" or "\r\n").
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // With no newline left, find gives npos and the rest is the last line; "a\r\nb" gives "a" and
    // "b", and a final newline adds no empty line.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The bytes of a base64 line of exactly `length` bytes; false when it is none.
bool decode(std::string_view line, std::uint8_t* out, std::size_t length) {
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out, length, line.data(), line.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  // Both an exact length and a fully consumed line are required, so a shorter value or characters
  // after the base64 are refused.
  return written == length && end == line.data() + line.size();
}

std::string encode(const std::uint8_t* bytes, std::size_t length) {
  std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a terminating NUL, which the resize drops.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::uint64_t littleEndian64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  // Byte 0 is the least significant: bytes 34 12 00 00 00 00 00 00 give 0x1234.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// BLAKE2b-512 of a message: what a prehashed signature signs.
std::array<std::uint8_t, crypto_generichash_BYTES_MAX> prehash(std::string_view message) {
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     nullptr, 0);
  return hash;
}

// The checksum of a secret key: BLAKE2b-256 of "Ed" || key ID || secret key.
std::array<std::uint8_t, crypto_generichash_BYTES> checksumOf(const std::uint8_t* keynum) {
  std::array<std::uint8_t, crypto_generichash_BYTES> sum{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sum.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>("Ed"), 2);
  // Covers the key ID and secret key, the first 72 bytes of the block, not the checksum stored
  // after them.
  crypto_generichash_update(&state, keynum, 8 + crypto_sign_SECRETKEYBYTES);
  crypto_generichash_final(&state, sum.data(), sum.size());
  return sum;
}

// A line that must begin with `prefix`; what follows it.
bool afterPrefix(std::string_view line, std::string_view prefix, std::string_view& rest) {
  if (line.substr(0, prefix.size()) != prefix) return false;
  rest = line.substr(prefix.size());
  return true;
}

// The base64 line of a key file (the line after its untrusted comment, or the text alone).
std::string_view keyLine(const std::vector<std::string_view>& lines) {
  // After an untrusted comment the key is the second line; otherwise the text must be one line,
  // and anything else gives an empty view that callers treat as no key.
  if (lines.size() >= 2 && lines[0].substr(0, kUntrusted.size()) == kUntrusted) return lines[1];
  return lines.size() == 1 ? lines[0] : std::string_view{};
}

}  // namespace

std::string keyIdText(const KeyId& id) {
  // As minisign prints it: without leading zeros.
  char text[17];
  // Upper-case hex of the ID read little-endian: ID bytes 34 12 00 ... print "1234"; 16 digits and
  // the NUL fit in 17 characters.
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(littleEndian64(id.data())));
  return text;
}

std::optional<PublicKey> parsePublicKey(std::string_view text, std::string& problem) {
  initialise();
  const std::string_view line = keyLine(linesOf(text));
  std::uint8_t bytes[2 + 8 + crypto_sign_PUBLICKEYBYTES];
  if (line.empty() || !decode(line, bytes, sizeof bytes)) {
    problem = "it is no minisign public key (an \"untrusted comment:\" line, then the key in base64)";
    return std::nullopt;
  }
  if (bytes[0] != 'E' || bytes[1] != 'd') {
    problem = "its key is not an Ed25519 key";
    return std::nullopt;
  }
  PublicKey key;
  std::memcpy(key.id.data(), bytes + 2, key.id.size());
  std::memcpy(key.key.data(), bytes + 10, key.key.size());
  return key;
}

std::string publicKeyText(const PublicKey& key) {
  std::uint8_t bytes[2 + 8 + crypto_sign_PUBLICKEYBYTES] = {'E', 'd'};
  std::memcpy(bytes + 2, key.id.data(), key.id.size());
  std::memcpy(bytes + 10, key.key.data(), key.key.size());
  return std::string(kUntrusted) + "minisign public key " + keyIdText(key.id) + "\n" + encode(bytes, sizeof bytes) + "\n";
}

std::optional<Signature> parseSignature(std::string_view text, std::string& problem) {
  initialise();
  std::vector<std::string_view> lines = linesOf(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string_view rest;
  if (lines.empty() || !afterPrefix(lines[0], kUntrusted, rest)) {
    problem = "it is no minisign signature: it does not begin with \"untrusted comment: \"";
    return std::nullopt;
  }
  if (lines.size() < 4) {
    problem = "it is cut short: it has " + std::to_string(lines.size()) + " of its 4 lines";
    return std::nullopt;
  }
  if (lines.size() > 4) {
    problem = "it has more than its 4 lines";
    return std::nullopt;
  }
  // A tag, the 8-byte ID and the 64-byte signature: 74 bytes.
  std::uint8_t bytes[2 + 8 + crypto_sign_BYTES];
  if (!decode(lines[1], bytes, sizeof bytes)) {
    problem = "its signature line is not " + std::to_string(sizeof bytes) + " bytes in base64";
    return std::nullopt;
  }
  Signature signature;
  // "ED" marks a signature over the BLAKE2b-512 hash of the file, "Ed" one over the file itself;
  // verifyProblem checks whichever this records.
  if (bytes[0] == 'E' && bytes[1] == 'D') {
    signature.prehashed = true;
  } else if (bytes[0] == 'E' && bytes[1] == 'd') {
    signature.prehashed = false;
  } else {
    problem = "its signature algorithm is neither \"ED\" nor \"Ed\"";
    return std::nullopt;
  }
  std::memcpy(signature.id.data(), bytes + 2, signature.id.size());
  std::memcpy(signature.signature.data(), bytes + 10, signature.signature.size());
  if (!afterPrefix(lines[2], kTrusted, rest)) {
    problem = "its third line is not its \"trusted comment: \"";
    return std::nullopt;
  }
  // Everything after the prefix is kept, spaces included, because the global signature covers it
  // byte for byte.
  signature.trustedComment = std::string(rest);
  if (!decode(lines[3], signature.globalSignature.data(), signature.globalSignature.size())) {
    problem = "its global signature is not " + std::to_string(signature.globalSignature.size()) + " bytes in base64";
    return std::nullopt;
  }
  return signature;
}

std::string verifyProblem(const PublicKey& key, const Signature& signature, std::string_view message) {
  initialise();
  // A different key ID is reported before any signature is checked, naming both IDs.
  if (key.id != signature.id) {
    return "it is by key ID " + keyIdText(signature.id) + ", not by " + keyIdText(key.id);
  }
  const auto hash = prehash(message);
  const bool sound =
      signature.prehashed
          ? crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) == 0
          : crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size(), key.key.data()) == 0;
  if (!sound) return "the signature does not match the signed file: it was changed after signing";
  // The global signature covers the 64 signature bytes followed by the trusted comment, as sign
  // builds it, so a changed comment fails here even when the file's signature holds.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return "the trusted comment does not match its signature: it was changed after signing";
  }
  return {};
}

SecretKey::SecretKey() {
  initialise();
  // The key lives in sodium_malloc memory, freed through sodium_free.
  key_ = static_cast<std::uint8_t*>(sodium_malloc(crypto_sign_SECRETKEYBYTES));
  if (key_ == nullptr) throw std::bad_alloc();
}

SecretKey::~SecretKey() { sodium_free(key_); }  // wipes it

PublicKey SecretKey::publicKey() const {
  PublicKey key;
  key.id = id_;
  crypto_sign_ed25519_sk_to_pk(key.key.data(), key_);
  return key;
}

std::string SecretKey::sign(std::string_view message, const std::string& trustedComment) const {
  const auto hash = prehash(message);
  // Signatures written here are always prehashed ("ED"): the message is hashed once and only its
  // 64-byte hash is signed.
  std::uint8_t bytes[2 + 8 + crypto_sign_BYTES] = {'E', 'D'};
  std::memcpy(bytes + 2, id_.data(), id_.size());
  crypto_sign_detached(bytes + 10, nullptr, hash.data(), hash.size(), key_);
  std::vector<std::uint8_t> global(bytes + 10, bytes + sizeof bytes);
  global.insert(global.end(), trustedComment.begin(), trustedComment.end());
  std::uint8_t globalSignature[crypto_sign_BYTES];
  crypto_sign_detached(globalSignature, nullptr, global.data(), global.size(), key_);
  // The four lines parseSignature reads: untrusted comment, signature line, trusted comment and
  // global signature, each ending in a newline.
  return std::string(kUntrusted) + "signature from vantor secret key " + keyIdText(id_) + "\n" +
         encode(bytes, sizeof bytes) + "\n" + std::string(kTrusted) + trustedComment + "\n" +
         encode(globalSignature, sizeof globalSignature) + "\n";
}

namespace {

// A secret key file's bytes, read from its text; false when it is none.
bool secretKeyBytes(std::string_view text, std::uint8_t* bytes) {
  const std::string_view line = keyLine(linesOf(text));
  return !line.empty() && decode(line, bytes, kSecretKeyLength);
}

}  // namespace

std::unique_ptr<SecretKey> readSecretKey(std::string_view text, const std::function<std::optional<std::string>()>& password,
                                         std::string& problem) {
  initialise();
  // The whole file's bytes, decrypted in place, in guarded memory that is wiped when freed.
  const std::unique_ptr<std::uint8_t, void (*)(void*)> bytes(
      static_cast<std::uint8_t*>(sodium_malloc(kSecretKeyLength)), sodium_free);
  if (!bytes) throw std::bad_alloc();
  std::uint8_t* const b = bytes.get();
  if (!secretKeyBytes(text, b)) {
    problem = "it is no minisign secret key (an \"untrusted comment:\" line, then the key in base64)";
    return nullptr;
  }
  // Bytes 0-1 and 4-5 hold the signature and checksum algorithm tags; bytes 2-3, the KDF, are
  // checked below.
  if (b[0] != 'E' || b[1] != 'd' || b[4] != 'B' || b[5] != '2') {
    problem = "its key is not an Ed25519 key with a BLAKE2b checksum";
    return nullptr;
  }
  const std::uint8_t* salt = b + 6;
  const std::uint64_t opslimit = littleEndian64(b + 6 + 32);
  const std::uint64_t memlimit = littleEndian64(b + 6 + 32 + 8);
  std::uint8_t* keynum = b + 6 + 32 + 16;
  // Two zero bytes mark an unencrypted key; any other KDF tag must be "Sc".
  const bool encrypted = !(b[2] == 0 && b[3] == 0);
  if (encrypted && !(b[2] == 'S' && b[3] == 'c')) {
    problem = "its key is encrypted in a way other than scrypt";
    return nullptr;
  }
  if (encrypted) {
    // The password callback runs only for an encrypted key, and may decline by returning nullopt.
    std::optional<std::string> given = password();
    if (!given) {
      problem = "it is protected by a password, and none was given";
      return nullptr;
    }
    const std::unique_ptr<std::uint8_t, void (*)(void*)> stream(static_cast<std::uint8_t*>(sodium_malloc(kKeynumLength)),
                                                                sodium_free);
    if (!stream) throw std::bad_alloc();
    // scrypt with the file's salt and limits gives a 104-byte stream that the key ID block is
    // XORed with; a wrong password gives a wrong stream, caught only by the checksum below.
    const int derived = crypto_pwhash_scryptsalsa208sha256(stream.get(), kKeynumLength, given->data(), given->size(), salt,
                                                           opslimit, static_cast<std::size_t>(memlimit));
    // The password is wiped whether or not derivation succeeded.
    sodium_memzero(given->data(), given->size());
    if (derived != 0) {
      problem = "the key cannot be derived from the password (scrypt needs more memory than there is)";
      return nullptr;
    }
    for (std::size_t i = 0; i < kKeynumLength; ++i) keynum[i] ^= stream.get()[i];
  }
  const std::uint8_t* checksum = keynum + 8 + crypto_sign_SECRETKEYBYTES;
  const auto expected = checksumOf(keynum);
  // An unencrypted key whose checksum bytes are all zero is taken without comparing; otherwise the
  // checksum must match, compared by sodium_memcmp.
  const bool unchecked = !encrypted && std::all_of(checksum, checksum + expected.size(), [](std::uint8_t c) { return c == 0; });
  if (!unchecked && sodium_memcmp(checksum, expected.data(), expected.size()) != 0) {
    problem = encrypted ? "the password is wrong (the key's checksum does not match)" : "its checksum does not match: it is damaged";
    return nullptr;
  }
  // Only the ID and secret key are copied out; `bytes` and the stream are released through
  // sodium_free when they go out of scope.
  std::unique_ptr<SecretKey> key(new SecretKey);
  std::memcpy(key->id_.data(), keynum, key->id_.size());
  std::memcpy(key->key_, keynum + 8, crypto_sign_SECRETKEYBYTES);
  return key;
}

}  // namespace vantor::bundle::minisign
