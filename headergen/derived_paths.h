// Names the conversion derives from its input path: the last three characters are replaced,
// whatever they are (fw.hex gives fw.bin and fw.hdr).
#pragma once

#include <string>
#include <string_view>

namespace vantor::headergen {

// The input path with its last three characters replaced by `suffix`; a path of fewer than
// three characters is replaced whole.
std::string replaceLastThree(std::string_view path, std::string_view suffix);

// The flat image made of an Intel HEX input: "bin" in place of the last three characters.
inline std::string imagePathFor(std::string_view input) { return replaceLastThree(input, "bin"); }

// The download file: "hdr" in place of the last three characters.
inline std::string outputPathFor(std::string_view input) { return replaceLastThree(input, "hdr"); }

}  // namespace vantor::headergen
