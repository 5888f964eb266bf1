/*
 * Holds what `vantor image` says about itself: its option table and its command text, with the
 * embedded newlines breaking long descriptions across lines.
 */
#include "cli/image_help.h"

namespace vantor::cli {
namespace {

// Each entry gives the option, the form of its value (nullptr when the option is written alone)
// and its description. "--progress" shows "=json" as its value form.
const CommandOption kImageOptions[] = {
    {"--address", "HEX", "start address in the device: hexadecimal digits (\"0x\" optional) and\nnothing else (default 0)"},
    {"--flash", "serial|nand", "serial (default; addresses count bytes) or nand (512-byte pages)"},
    {"--port", "usb|uart", "the download port (default usb)"},
    {"--keep-temp", nullptr, "keep the record files"},
    {"--output", "NAME",
     "the image data file (default Image.hdr); the C source table is NAME\nup to its last '.', then \"h\" (Image.h)"},
    {"--progress", "=json", "each progress step and message as one JSON object per line on\nstandard error, and nothing else there"},
};

}  // namespace

// In order: the name, the usage line, the description, the options, what success means and what
// failure means. The two trailing lists stay empty here, where the station's text gives its
// release environment and files.
const CommandText kImageCommandText = {
    "image",
    "[--address HEX] [--flash serial|nand] [--port usb|uart] [--keep-temp] [--output NAME] [--progress=json] BMP ...",
    "Turns BMP pictures (at most 255 x 255 pixels each) into run-length coded image records, packed\n"
    "in list order into an image data package (a download file) with its C source table beside it.\n"
    "With --keep-temp each picture's record is also kept next to it in its record file (the\n"
    "picture's name without its trailing b, m and p letters, then \"bin\"). A picture whose file\n"
    "does not give every pixel (cut short, or run-length data that skips pixels) is refused. Every\n"
    "file appears only when it is complete; the paths are printed at the end.\n",
    kImageOptions,
    "the package and its C source table are written",
    "the job failed (its message on standard error); nothing partial is left",
    {},
    {},
};

}  // namespace vantor::cli
