// Names of the files the image job writes.
#pragma once

#include <string>

namespace vantor::imagegen {

// Record file of a picture: the path with every trailing 'b', 'm' or 'p' removed (lower case
// only, stopping at the first other character), then "bin": pics/logo.bmp gives pics/logo.bin,
// LOGO.BMP gives LOGO.BMPbin.
std::string recordFilePath(const std::string& picturePath);

// C source table next to the data file: the data file name up to and including its last '.',
// then "h": Image.hdr gives Image.h; a name without a '.' gives "h".
std::string sourceTablePath(const std::string& dataFilePath);

}  // namespace vantor::imagegen
