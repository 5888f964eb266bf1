// The run-length data of an RLE8 or RLE4 BMP, walked the way the format defines it before the
// picture is decoded. QImage's reader takes whatever it finds: a run that passes the end of its
// row is cut or spills into another row and throws the rest of the stream out of step, a delta
// or an early end of line or of the bitmap skips pixels, data that stops before its
// end-of-bitmap leaves the rest out; the pixels it never sets hold whatever the memory held.
// So such a picture is refused, with the place where its data goes wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantor::imagegen {

// Empty when `file` is no RLE BMP, or when its run-length data sets every pixel in order (runs
// may go on into a row's padding, up to a multiple of 4 pixels, as encoders write them);
// otherwise why not ("a run of 10 pixels at column 0 of row 3 from the top passes
// the end of the row (the picture is 8 pixels wide)").
std::string checkBmpRunLengthData(std::span<const std::uint8_t> file);

}  // namespace vantor::imagegen
