// The sentences about the station that more than one of its consumers shows (the command line's
// text and JSON printers, the station panel), each made here once. A sentence that begins in
// lower case is led by the command's name on the command line ("vantor download: ...") and
// begins with a capital on the panel (capitalized()).
#pragma once

#include <cstddef>
#include <string>

namespace vantor::download::station {

// "the log cannot be used: ERROR"
std::string logRefusedText(const std::string& error);
// "the bus cannot be read: DETAIL"
std::string busUnreadableText(const std::string& detail);
// "several devices match CHOICE (PATHS); none is served"
std::string severalMatchText(const std::string& choice, const std::string& paths);
// "cannot start its download: WHY"
std::string cannotStartText(const std::string& why);
// What follows a record that could not be logged.
inline constexpr const char* kLogEnds = "the log ends with its last complete line, and no further device is served";
// "Stopping: N download(s) end at a chunk boundary" (the first request to stop).
std::string stoppingText(std::size_t running);
// "its download closed its output but kept running; it was ended after N s"
std::string lingeredText(int seconds);

// The text with its first letter in upper case.
std::string capitalized(std::string text);

}  // namespace vantor::download::station
