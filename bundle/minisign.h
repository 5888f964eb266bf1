// Ed25519 keys and signatures in minisign's file formats, so that a release signed with the
// minisign program checks out here and one signed here checks out with minisign -V. libsodium
// does the cryptography; this file only reads and writes the formats.
//
// Public key file:   "untrusted comment: TEXT\n" base64("Ed" || key ID[8] || public key[32]) "\n"
// Signature file:    "untrusted comment: TEXT\n"
//                    base64(algorithm[2] || key ID[8] || signature[64]) "\n"
//                    "trusted comment: TEXT\n"
//                    base64(global signature[64]) "\n"
//   algorithm "ED": the signature is over BLAKE2b-512 of the file (prehashed, written here);
//   "Ed": over the file itself (minisign's legacy format, still read). The global signature is
//   over signature[64] || the trusted comment's bytes, so the comment cannot be changed either.
// Secret key file:   "untrusted comment: TEXT\n"
//                    base64("Ed" || kdf[2] || "B2" || salt[32] || opslimit u64le || memlimit u64le
//                           || key ID[8] || secret key[64] || checksum[32])
//   kdf "Sc": the last 104 bytes are XORed with scrypt(password, salt, opslimit, memlimit); kdf
//   0,0: not encrypted. The checksum is BLAKE2b-256 of "Ed" || key ID || secret key (zero in an
//   unencrypted key written by minisign -W, which is then not checked).
//
// The key ID is shown as minisign shows it: the eight bytes as a little-endian number in
// upper-case hexadecimal digits, without leading zeros (up to 16).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::bundle::minisign {

using KeyId = std::array<std::uint8_t, 8>;

// "32E4300393D3FA82"; "16C978FE06B583B" for an ID whose top four bits are zero.
std::string keyIdText(const KeyId& id);

struct PublicKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};
};

// A public key file's text (or the base64 line alone); nullopt with `problem` set.
std::optional<PublicKey> parsePublicKey(std::string_view text, std::string& problem);
// The text of a public key file.
std::string publicKeyText(const PublicKey& key);

struct Signature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  KeyId id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};
};

// A signature file's text; nullopt with `problem` set ("it is cut short: ...", ...).
std::optional<Signature> parseSignature(std::string_view text, std::string& problem);

// Whether `signature` is `key`'s over `message`, its trusted comment included; "" when it is,
// else why not.
std::string verifyProblem(const PublicKey& key, const Signature& signature, std::string_view message);

// A secret key, held in memory locked against swapping and wiped when it goes away.
class SecretKey {
 public:
  SecretKey();
  ~SecretKey();
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;

  const KeyId& id() const { return id_; }
  // The public key that goes with it.
  PublicKey publicKey() const;
  // The text of a signature file over `message`, prehashed ("ED"), with `trustedComment` (one
  // line) covered by the global signature.
  std::string sign(std::string_view message, const std::string& trustedComment) const;

 private:
  friend std::unique_ptr<SecretKey> readSecretKey(std::string_view, const std::function<std::optional<std::string>()>&,
                                                  std::string&);
  KeyId id_{};
  std::uint8_t* key_ = nullptr;  // 64 bytes, libsodium's Ed25519 secret key
};

// Reads a secret key file's text; `password` is asked only for an encrypted key (nullopt: none
// was given). Null with `problem` set ("the password is wrong", ...).
std::unique_ptr<SecretKey> readSecretKey(std::string_view text, const std::function<std::optional<std::string>()>& password,
                                         std::string& problem);

}  // namespace vantor::bundle::minisign
