// A record drawn the way the preview shows it.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

namespace vantor::imagegen {

// Draws the record's runs from the top-left corner: each run paints its length of pixels one
// at a time, moving right and wrapping to the next row after the record's width. Pixels the
// runs do not reach keep `background`; runs beyond the last row are not drawn. Each colour
// field sits at the top of its 8-bit channel. An empty record gives a null image.
QImage decodeRecordPicture(std::span<const std::uint8_t> record, QRgb background);

}  // namespace vantor::imagegen
