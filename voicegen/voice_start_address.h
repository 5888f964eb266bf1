// The "Address" text of the voice data panel: a hexadecimal number, with or without a leading
// "0x", read up to the first character that is not a hexadecimal digit ("1000" and "0x1000"
// give 0x1000). Leading white space is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::voicegen {

// Nothing when the text holds no hexadecimal digit where the number should begin, or when
// the number does not fit in 32 bits.
std::optional<std::uint32_t> ParseVoiceStartAddress(const std::string& text);

// The message shown when the text is refused.
std::string voiceAddressMessage(const std::string& text);

}  // namespace vantor::voicegen
