// The image conversion job: turns the panel's list of BMP pictures into an image data package
// (a download file: header area, position table, records, zero fill), its C source table and,
// when the panel's "Temp file clean" is off, one record file per picture next to the picture.
//
// Passes, with the progress they report:
//   inputs    copied from the panel once; the address and display speed must parse
//   pass 1    each picture read once, shown, coded; its record written       0..45
//             into the data file (after room for the header area and the
//             position table) and, when kept, into its record file
//   table     enumeration and file names of the C source table              45..55
//   pass 2    record lengths -> position table and header, written into     55..60
//             the room left for them
//   pass 3    each record read back from the data file, drawn, waited on    60..95, then 100
//             (where the panel has a preview), its C source table line
//
// Every file is written under a temporary name and takes its final name only when the package
// is complete. Pictures the record cannot hold (wider or higher than 255, empty, more than 21845
// runs) and pictures that cannot be read are refused in pass 1, naming the file; a data file
// that cannot be created is reported after pass 1.
#pragma once

#include "imagegen/image_job_panel.h"

namespace vantor::imagegen {

// Runs the job to its end on the calling thread. Returns 1 when the package is complete, 0 when
// the job stopped early (its message has been shown, or the panel asked it to stop).
int ConvertImagesThread(ImageJobPanel& panel);

}  // namespace vantor::imagegen
