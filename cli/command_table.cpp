#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "cli/commands_list.h"

namespace vantor::cli {
namespace {

const Command kCommands[] = {
    {"download", "download [--fw F] [--db F] [--voice F] [--font F]",
     "Downloads up to four download files into the device, slot by slot.\n"
     "  --fw F     the F/W slot\n"
     "  --db F     the GPS DB slot\n"
     "  --voice F  the Voice slot\n"
     "  --font F   the Font slot\n",
     runDownload},
    {"hdrgen", "hdrgen -C|-I|-N|-S|-M INPUT [--address TEXT] [--port usb|uart] [--flash serial|nand]",
     "Converts an Intel HEX or binary firmware build into a download file named after INPUT\n"
     "with its last three characters replaced by \"hdr\" (the HEX options also leave the flat\n"
     "image, \"bin\" in their place).\n"
     "  -C              Intel HEX, payload from the image at the offset (default 0x1000)\n"
     "  -I              Intel HEX, the whole image, download address 0x0\n"
     "  -N              binary, the whole file, to the code area (default 0x0)\n"
     "  -S              binary, the whole file, to the external flash (default 0x0)\n"
     "  -M              binary, payload from the file at the offset (default 0x1000)\n"
     "  --address TEXT  offset or download address, \"0x\" and hexadecimal digits\n"
     "  --port P        usb (default) or uart\n"
     "  --flash F       serial (default) or nand, for -S\n",
     runHdrgen},
    {"voice",
     "voice [--address HEX] [--flash serial|nand] [--port usb|uart] [--save-freq-nbit] "
     "[--keep-temp] [--output NAME] WAV[:3|:4] ...",
     "Compresses WAV files into a voice data package and its C source table, written in the\n"
     "folder of the last WAV file. Each WAV is coded with 4 bits per code, or 3 with WAV:3.\n"
     "  --address HEX      device start address of the data (default 0)\n"
     "  --flash serial|nand  flash kind (default serial)\n"
     "  --port usb|uart    download port, decides the size rounding (default usb)\n"
     "  --save-freq-nbit   position table entries also carry the rate and bits per code\n"
     "  --keep-temp        keep each encoded .enc file beside its WAV file\n"
     "  --output NAME      the package's file name (default TAVO_DATA.HDR)\n",
     runVoice},
    {"image",
     "image [--address HEX] [--flash serial|nand] [--port usb|uart] [--keep-temp] [--output NAME] "
     "BMP ...",
     "Turns BMP pictures (at most 255 x 255 pixels each) into run-length coded image records, packed\n"
     "in list order into an image data package (a download file) with its C source table beside it.\n"
     "Each picture's record file is written next to it (the picture's name without its trailing\n"
     "b, m and p letters, then \"bin\") and removed after packing.\n"
     "  --address HEX   start address in the device (default 0)\n"
     "  --flash F       serial (default; addresses count bytes) or nand (512-byte pages)\n"
     "  --port P        usb (default) or uart\n"
     "  --keep-temp     keep the record files\n"
     "  --output NAME   the image data file (default Image.hdr); the C source table is NAME\n"
     "                  up to its last '.', then \"h\" (Image.h)\n",
     runImage},
    {"codec", "codec encode [-4|-3|-2] IN OUT [IN OUT ...] | codec decode [-4|-3] IN OUT [IN OUT ...]",
     "Runs the voice codec library (libtavo100.so) on pairs of files, in one load of the library,\n"
     "so the codec state carries from one file to the next as in a voice job.\n"
     "  -4   4-bit ADPCM (default)\n"
     "  -3   3-bit ADPCM\n"
     "  -2   12-bit linear code words (encode only)\n",
     runCodec},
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
