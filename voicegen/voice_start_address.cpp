/*
 * Builds the message shown when the panel's address text is refused, quoting the text as typed.
 */
#include "voicegen/voice_start_address.h"


namespace vantor::voicegen {

std::string voiceAddressMessage(const std::string& text) {
  return "The address \"" + text +
         "\" is not a hexadecimal number of at most 8 digits.\nNothing has been converted.";
}

}  // namespace vantor::voicegen
