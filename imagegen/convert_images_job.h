// The image conversion job: turns the panel's list of BMP pictures into an image data package
// (a download file: header area, position table, records, zero fill), its C source table, and
// one record file per picture next to the picture (removed after packing when the panel's
// "Temp file clean" is on).
//
// Passes, with the progress they report:
//   inputs    copied from the panel once; the address and display speed must parse
//   pass 1    each picture read, shown, coded into its record file         0..45
//   table     enumeration and file names of the C source table            45..55
//   pass 2    record lengths -> position table and header                 55..60
//   pass 3    each record drawn, waited on, added to the data file        60..95, then 100
//
// Pictures the record cannot hold (wider or higher than 255, empty, more than 21845 runs) and
// pictures that cannot be read are refused in pass 1, naming the file, before any package file
// is created.
#pragma once

#include "imagegen/image_job_panel.h"

namespace vantor::imagegen {

// Runs the job to its end on the calling thread. Returns 1 when the package is complete, 0 when
// the job stopped early (its message has been shown, or the panel asked it to stop).
int ConvertImagesThread(ImageJobPanel& panel);

}  // namespace vantor::imagegen
