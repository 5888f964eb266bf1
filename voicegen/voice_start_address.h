// The voice data panel's "Address" text is read with common::parseHexAddress; this is the
// message for a text it refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::voicegen {

// The message shown when the text is refused.
std::string voiceAddressMessage(const std::string& text);

}  // namespace vantor::voicegen
