// Pictures for the image job benchmark: 255 x 255 icons, text and gradients that fit the image
// record (fewer than 21845 runs each), in 24-bit and 8-bit palette BMP files.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace imagegen_bench {

// The picture of index i: gradients, icons and text pages in turn.
QImage benchPicture(int index);

// Writes `count` pictures into `folder` as BMP files; returns their paths.
std::vector<std::string> writeBenchPictures(const std::string& folder, int count);

}  // namespace imagegen_bench
