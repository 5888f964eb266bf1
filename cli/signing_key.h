// The secret key that signs a release bundle: a minisign secret key file. A key protected by a
// password takes it from VANTOR_KEY_PASSWORD when set, else asks for it on the terminal without
// echo; it is never taken from the command line, and never shown or kept.
#pragma once

#include <memory>
#include <string>

#include "bundle/minisign.h"

namespace vantor::cli {

inline constexpr const char* kKeyPasswordVariable = "VANTOR_KEY_PASSWORD";

// The key in the file at `path`; null with `problem` set ("KEY: the password is wrong", ...).
std::unique_ptr<bundle::minisign::SecretKey> readSigningKey(const std::string& path, std::string& problem);

}  // namespace vantor::cli
