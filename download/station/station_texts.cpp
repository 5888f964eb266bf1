/*
 * Makes the station's shared sentences by joining fixed wording to the caller's values.
 * capitalized is applied by consumers that show a sentence on its own.
 */
#include "download/station/station_texts.h"

namespace vantor::download::station {

std::string logRefusedText(const std::string& error) { return "the log cannot be used: " + error; }

std::string busUnreadableText(const std::string& detail) { return "the bus cannot be read: " + detail; }

std::string severalMatchText(const std::string& choice, const std::string& paths) {
  return "several devices match " + choice + " (" + paths + "); none is served";
}

std::string cannotStartText(const std::string& why) { return "cannot start its download: " + why; }

std::string stoppingText(std::size_t running) {
  return "Stopping: " + std::to_string(running) + " download(s) end at a chunk boundary";
}

std::string lingeredText(int seconds) {
  return "its download closed its output but kept running; it was ended after " + std::to_string(seconds) + " s";
}

std::string capitalized(std::string text) {
  // Only an ASCII a-z first byte changes, so "the bus cannot be read: X" becomes "The bus cannot
  // be read: X". Empty text, or text starting with a digit, capital or non-ASCII byte, comes back
  // unchanged.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace vantor::download::station
