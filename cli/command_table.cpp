#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "cli/commands_list.h"

namespace vantor::cli {
namespace {

const Command kCommands[] = {
    {"download", "download [--fw F] [--db F] [--voice F] [--font F] [--progress=json]",
     "Downloads up to four download files into the device, slot by slot.\n"
     "  --fw F     the F/W slot\n"
     "  --db F     the GPS DB slot\n"
     "  --voice F  the Voice slot\n"
     "  --font F   the Font slot\n"
     "  --progress=json  each progress step and message as one JSON object per line on\n"
     "                   standard error, and nothing else there\n",
     runDownload},
    {"hdrgen",
     "hdrgen -C|-I|-N|-S|-M INPUT [--address TEXT] [--port usb|uart] [--flash serial|nand] "
     "[--image PATH] [--force]",
     "Converts an Intel HEX or binary firmware build into a download file named after INPUT\n"
     "with its last three characters replaced by \"hdr\" (the HEX options also leave the flat\n"
     "image, \"bin\" in their place). Each file appears only when it is complete. An existing\n"
     "image file with other data (a toolchain's own binary) is not replaced without --force.\n"
     "  -C              Intel HEX, payload from the image at the offset (default 0x1000)\n"
     "  -I              Intel HEX, the whole image, download address 0x0\n"
     "  -N              binary, the whole file, to the code area (default 0x0)\n"
     "  -S              binary, the whole file, to the external flash (default 0x0)\n"
     "  -M              binary, payload from the file at the offset (default 0x1000)\n"
     "  --address TEXT  offset or download address, \"0x\" and hexadecimal digits\n"
     "  --port P        usb (default) or uart\n"
     "  --flash F       serial (default) or nand, for -S\n"
     "  --image PATH    the flat image of -C and -I goes to PATH instead\n"
     "  --force         replace an image file that holds other data\n",
     runHdrgen},
    {"voice",
     "voice [--address HEX] [--flash serial|nand] [--port usb|uart] [--save-freq-nbit] "
     "[--keep-temp] [--output NAME] [--progress=json] WAV[:3|:4] ...",
     "Compresses WAV files into a voice data package and its C source table, written in the\n"
     "folder of the last WAV file. Each WAV is coded with 4 bits per code, or 3 with WAV:3.\n"
     "Every file appears only when it is complete; the paths are printed at the end.\n"
     "  --address HEX      device start address of the data (default 0)\n"
     "  --flash serial|nand  flash kind (default serial)\n"
     "  --port usb|uart    download port, decides the size rounding (default usb)\n"
     "  --save-freq-nbit   position table entries also carry the rate and bits per code\n"
     "  --keep-temp        keep each encoded .enc file beside its WAV file (a WAV listed\n"
     "                     again, or differing only in case, gets NAME.ROW.enc)\n"
     "  --output NAME      the package's file name (default TAVO_DATA.HDR), in the last WAV\n"
     "                     file's folder unless NAME is an absolute path\n"
     "  --progress=json    each progress step and message as one JSON object per line on\n"
     "                     standard error, and nothing else there\n",
     runVoice},
    {"image",
     "image [--address HEX] [--flash serial|nand] [--port usb|uart] [--keep-temp] [--output NAME] "
     "[--progress=json] BMP ...",
     "Turns BMP pictures (at most 255 x 255 pixels each) into run-length coded image records, packed\n"
     "in list order into an image data package (a download file) with its C source table beside it.\n"
     "Each picture's record file is written next to it (the picture's name without its trailing\n"
     "b, m and p letters, then \"bin\") and removed after packing. A picture whose file does not\n"
     "give every pixel (cut short, or run-length data that skips pixels) is refused. Every file\n"
     "appears only when it is complete; the paths are printed at the end.\n"
     "  --address HEX   start address in the device (default 0)\n"
     "  --flash F       serial (default; addresses count bytes) or nand (512-byte pages)\n"
     "  --port P        usb (default) or uart\n"
     "  --keep-temp     keep the record files\n"
     "  --output NAME   the image data file (default Image.hdr); the C source table is NAME\n"
     "                  up to its last '.', then \"h\" (Image.h)\n"
     "  --progress=json each progress step and message as one JSON object per line on\n"
     "                  standard error, and nothing else there\n",
     runImage},
    {"codec", "codec encode [-4|-3|-2] IN OUT [IN OUT ...] | codec decode [-4|-3] IN OUT [IN OUT ...]",
     "Runs the voice codec library (libtavo100.so) on pairs of files, in one load of the library,\n"
     "so the codec state carries from one file to the next as in a voice job.\n"
     "  -4   4-bit ADPCM (default)\n"
     "  -3   3-bit ADPCM\n"
     "  -2   12-bit linear code words (encode only)\n",
     runCodec},
    {"inspect", "inspect [--table TABLE] [--extract DIR] FILE ...",
     "Shows what download files hold: the header fields as the download panel logs them, the\n"
     "size field and block count checked against the payload on disk and, for a voice or image\n"
     "data package, each entry with its address and size, read with the package's C source\n"
     "table. A file that does not hold what it claims is reported with the offset where it\n"
     "stops making sense (exit status 1).\n"
     "  --table TABLE  the package's C source table (one FILE only); default: the table the\n"
     "                 generators write beside it (FILE up to its last '.', then \"h\")\n"
     "  --extract DIR  write each voice stream decoded into a WAV file and each picture into a\n"
     "                 PNG file in DIR (with several FILEs, in a folder per FILE inside DIR)\n",
     runInspect},
    {"doctor", "doctor [--udev-rule]",
     "Tells what stands between this program and the device: the USB library backend in use,\n"
     "whether a device with the configured ids is on the bus, whether this user may open it\n"
     "(and if not, the command that installs the udev rule), and whether the USB transfer and\n"
     "codec libraries load. Exit status 0 when a download can go ahead, 1 otherwise.\n"
     "  --udev-rule  print the udev rule that lets the logged-in user open the device with\n"
     "               the ids in effect (RZ8USB_DEVICE, default ffff:0001)\n",
     runDoctor},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* findCommand(const char* name) {
  for (const auto& c : kCommands) {
    if (std::strcmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

void printCommandHelp(const Command& command, bool toStderr) {
  std::FILE* out = toStderr ? stderr : stdout;
  std::fprintf(out, "usage: vantor %s\n%s", command.usage, command.help);
}

}  // namespace vantor::cli
