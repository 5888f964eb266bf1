#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/image_help.h"
#include "cli/progress_json.h"

namespace vantor::cli {
namespace {

const Command kCommands[] = {
    {"download",
     "download [--fw F] [--db F] [--voice F] [--font F | --bundle FILE] [--device D | --all-devices] "
     "[--station] [--log FILE] [--progress=json]",
     "Downloads up to four download files into the device, slot by slot, and ends with a line per\n"
     "slot: its bytes and SHA-256 when it was sent, the file and the reason when it was not.\n"
     "  --fw F         the F/W slot\n"
     "  --db F         the GPS DB slot\n"
     "  --voice F      the Voice slot\n"
     "  --font F       the Font slot\n"
     "  --bundle FILE  every slot from a release bundle (vantor bundle), in place of the four\n"
     "                 options above: the bundle is checked whole before anything is sent, and\n"
     "                 each slot is streamed from it (shown as FILE:MEMBER); the output, the\n"
     "                 results and the log name the release's label and the bundle's SHA-256\n"
     "  --device D     the device, by bus path (1-4.2) or serial number (vantor devices lists\n"
     "                 them; path:P or serial:S names it one way only); needed when several are\n"
     "                 attached, and refused when it names more than one\n"
     "  --all-devices  every attached device at once, each in a process of its own\n"
     "  --station      wait for devices to be plugged in, download to each (one at a time, or\n"
     "                 all at once with --all-devices), wait for it to be unplugged, and go on\n"
     "                 until Ctrl-C, which ends with how many were done and how many failed\n"
     "                 (each download ends at a chunk boundary; the command ends once each has)\n"
     "  --log FILE     append one JSON line per device to FILE (a regular file, checked before\n"
     "                 the first device): time, device path and serial, and per slot the file,\n"
     "                 bytes, SHA-256 and outcome\n"
     "  --progress=json  each progress step, message and slot result as one JSON object per\n"
     "                   line on standard error, and nothing else there (with several devices,\n"
     "                   each device's events carry its \"device\" and \"serial\")\n",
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
     "  --address TEXT  offset or download address: \"0x\" (lower-case x) and hexadecimal\n"
     "                  digits; unlike voice and image, the \"0x\" may not be left out\n"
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
    {"image", kImageCommandUsage, kImageCommandHelp, runImage},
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
     "stops making sense (exit status 1). A release bundle (vantor bundle) shows its manifest,\n"
     "then each of its download files as above, after the bundle's own checks.\n"
     "  --table TABLE  the package's C source table (one FILE only); default: the table the\n"
     "                 generators write beside it (FILE up to its last '.', then \"h\")\n"
     "  --extract DIR  write each voice stream decoded into a WAV file and each picture into a\n"
     "                 PNG file in DIR (with several FILEs, in a folder per FILE inside DIR)\n",
     runInspect},
    {"bundle",
     "bundle create --label TEXT -o OUT [--fw F] [--db F] [--voice F] [--font F] [--progress=json] | "
     "bundle check [--progress=json] FILE | bundle extract [--progress=json] FILE -C DIR",
     "Release bundles: one file per release, a zip archive (unzip -l lists it) that holds the\n"
     "release's download files unchanged and stored (not compressed), and manifest.json with\n"
     "the label, the creation time and, per slot, the file's name, size, SHA-256, port, flash\n"
     "kind and start address. vantor inspect shows a bundle's manifest and each of its files.\n"
     "  create          write the bundle OUT from the download files given (any of the four\n"
     "                  slots), each refused unless it is a sound download file; OUT appears\n"
     "                  only once it is complete and checked, and is none of the files\n"
     "    --fw F        the F/W slot\n"
     "    --db F        the GPS DB slot\n"
     "    --voice F     the Voice slot\n"
     "    --font F      the Font slot\n"
     "    --label TEXT  the release's name, one line of text\n"
     "    -o OUT        the bundle's file (also --output OUT)\n"
     "  check FILE      check the bundle: every file against the manifest (size, SHA-256,\n"
     "                  header fields) and as a download file; a bad bundle is refused with\n"
     "                  the reason (exit status 1)\n"
     "  extract FILE -C DIR  check the bundle, then write its files and manifest.json into DIR\n"
     "                  (made when missing); nothing is written outside DIR, no link followed\n"
     "  --progress=json  progress, the manifest and each file's result as one JSON object per\n"
     "                   line on standard error, and nothing else there\n",
     runBundle},
    {"doctor", "doctor [--device D] [--udev-rule]",
     "Tells what stands between this program and the device: the USB library backend in use,\n"
     "which devices with the configured ids are on the bus, whether this user may open each\n"
     "(and if not, the command that installs the udev rule), which one a download would use,\n"
     "and whether the USB transfer and codec libraries load. Exit status 0 when a download can\n"
     "go ahead, 1 otherwise.\n"
     "  --device D   the device a download would use, by bus path or serial number\n"
     "  --udev-rule  print the udev rule that lets the logged-in user open the device with\n"
     "               the ids in effect (RZ8USB_DEVICE, default ffff:0001)\n",
     runDoctor},
    {"devices", "devices [--all] [--progress=json]",
     "Lists the attached devices with the configured ids (RZ8USB_DEVICE): bus path, ids, serial\n"
     "number, whether this user may open it, and the backend that serves it (RZ8USB_BACKEND; with\n"
     "the simulator backend, each folder of Q8NV_SIM_DIR is a device, sim-1, sim-2, ...).\n"
     "  --all            also every other device on the bus that might be one (vendor-specific)\n"
     "  --progress=json  one JSON object per device on standard error instead of the table\n",
     runDevices},
    {"console", "console [--usb | --serial COMn [--speed N]] [--device D] [--progress=json]",
     "Shows what the device says on standard output until Ctrl-C, or until the device goes away\n"
     "(then a message and exit status 1).\n"
     "  --usb         the device console (default): the request byte 0x40 on PIPE00, then the\n"
     "                text the device sends on PIPE01\n"
     "  --serial COMn the serial console on COMn (serial/README.md tells which device that is),\n"
     "                8 data bits, no parity, one stop bit\n"
     "  --speed N     115200 (default) or 57600, for --serial\n"
     "  --device D    the device, by bus path or serial number, for --usb\n"
     "  --progress=json  one JSON object per line of text on standard error, and nothing else\n",
     runConsole},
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

int usageError(const char* name, const std::string& problem, JsonProgress* json, bool withHelp) {
  const std::string text = std::string("vantor ") + name + ": " + problem;
  if (json != nullptr) {
    json->message(text, true);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (const Command* command = findCommand(name); command != nullptr && withHelp) printCommandHelp(*command, true);
  }
  return kExitUsage;
}

}  // namespace vantor::cli
