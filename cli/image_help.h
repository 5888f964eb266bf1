// The synopsis and help text of `vantor image`: vantor's table of commands shows them, and
// vantor-image, which runs the job, answers --help with them too.
#pragma once

namespace vantor::cli {

// Without the leading "vantor ".
inline constexpr char kImageCommandUsage[] =
    "image [--address HEX] [--flash serial|nand] [--port usb|uart] [--keep-temp] [--output NAME] "
    "[--progress=json] BMP ...";

inline constexpr char kImageCommandHelp[] =
    "Turns BMP pictures (at most 255 x 255 pixels each) into run-length coded image records, packed\n"
    "in list order into an image data package (a download file) with its C source table beside it.\n"
    "With --keep-temp each picture's record is also kept next to it in its record file (the\n"
    "picture's name without its trailing b, m and p letters, then \"bin\"). A picture whose file\n"
    "does not give every pixel (cut short, or run-length data that skips pixels) is refused. Every\n"
    "file appears only when it is complete; the paths are printed at the end.\n"
    "  --address HEX   start address in the device (default 0)\n"
    "  --flash F       serial (default; addresses count bytes) or nand (512-byte pages)\n"
    "  --port P        usb (default) or uart\n"
    "  --keep-temp     keep the record files\n"
    "  --output NAME   the image data file (default Image.hdr); the C source table is NAME\n"
    "                  up to its last '.', then \"h\" (Image.h)\n"
    "  --progress=json each progress step and message as one JSON object per line on\n"
    "                  standard error, and nothing else there\n";

}  // namespace vantor::cli
