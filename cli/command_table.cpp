/*
 * Declares every vantor subcommand in one table, each entry pairing a CommandText (name, usage,
 * description, options, exit status texts, environment and file keys) with the function that runs
 * it. findCommand searches that table by name, and the option parser rules, a command's help, the
 * overview and usageError all read the same entries, so they follow the declarations. The
 * environment and file lists hold keys into the help tables of command_help.cpp; a key missing
 * there makes building that command's help throw. The help command is an entry like the others and
 * prints the overview or one command's help.
 */
#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/device_environment.h"
#include "cli/image_help.h"
#include "cli/station_help.h"
#include "cli/progress_json.h"
#include "release/slot_options.h"

namespace vantor::cli {
namespace {

// The environment and files of the commands that talk to the device (cli/device_environment.h),
// and of the others. The console reads every variable any command reads, so the overview names
// its list.
constexpr const char* kConsoleEnvironment[] = {"RZ8USB_BACKEND", "Q8NV_SIM_DIR", "RZ8USB_DEVICE",   "RZ8USB_CONFIG",
                                               "RZ8USB_SELECT",  "RZ8USB_DEBUG", "LD_LIBRARY_PATH", "VANTOR_COM<n>"};
// The overview names every variable any command reads: the console's and the signing ones.
constexpr const char* kOverviewEnvironment[] = {
    "RZ8USB_BACKEND",      "Q8NV_SIM_DIR",        "RZ8USB_DEVICE",         "RZ8USB_CONFIG",
    "RZ8USB_SELECT",       "RZ8USB_DEBUG",        "LD_LIBRARY_PATH",       "VANTOR_COM<n>",
    "VANTOR_TRUSTED_KEYS", "VANTOR_REQUIRE_SIGNATURE", "VANTOR_SIGNING_CONFIG", "VANTOR_KEY_PASSWORD"};
// devices lists only the backend and device-id variables, not RZ8USB_SELECT or RZ8USB_DEBUG.
constexpr const char* kDevicesEnvironment[] = {"RZ8USB_BACKEND", "Q8NV_SIM_DIR", "RZ8USB_DEVICE", "RZ8USB_CONFIG"};
// voice and codec name only LD_LIBRARY_PATH, the search path the help gives for the codec library.
constexpr const char* kCodecEnvironment[] = {"LD_LIBRARY_PATH"};
// doctor names the device ids file and the udev rule path that --install-udev-rule writes by
// default.
constexpr const char* kDoctorFiles[] = {"devices", "udev-rule"};
// bundle names all four signing variables, since its create and sign read the key password and its
// check reads the trust settings.
constexpr const char* kBundleEnvironment[] = {"VANTOR_TRUSTED_KEYS", "VANTOR_REQUIRE_SIGNATURE", "VANTOR_SIGNING_CONFIG",
                                              "VANTOR_KEY_PASSWORD"};
// inspect names only the extra trusted keys folder; it has no --require-signature.
constexpr const char* kInspectEnvironment[] = {"VANTOR_TRUSTED_KEYS"};
// Keys into the Files table of command_help.cpp; each must be present there or that help throws.
constexpr const char* kBundleFiles[] = {"trusted-keys", "signing"};
constexpr const char* kInspectFiles[] = {"trusted-keys"};
// The overview's Files section names all four keys of the Files table.
constexpr const char* kOverviewFiles[] = {"devices", "udev-rule", "trusted-keys", "signing"};

// The slot options first (release/slot_options.h), then the command's own.
constexpr auto kDownloadOptions = release::slotOptionsThen(release::kSlotHelp, {
    {"--bundle", "FILE",
     "every slot from a release bundle (vantor bundle), in place of the four\noptions above: the bundle is "
     "checked whole before anything is sent, and\neach slot is streamed from it (shown as FILE:MEMBER); the "
     "output, the\nresults and the log name the release's label and the bundle's SHA-256"},
    // What a station's check of the bundle found, handed to each device's download.
    {"--bundle-verified", "CHECK", "", false, true},
    {"--trusted-key", "FILE",
     "with --bundle: a minisign public key trusted to sign releases, beside\nthose of the trusted keys folder "
     "(any number of times); the bundle's\nsigner is shown before the first device is served"},
    {"--require-signature", nullptr,
     "with --bundle: refuse the bundle, before anything is sent, unless it is\nsigned by a trusted key (also "
     "the setting require-signature)"},
    {"--device", "D",
     "the device, by bus path (1-4.2) or serial number (vantor devices lists\nthem; path:P or serial:S "
     "names it one way only); needed when several are\nattached, and refused when it names more than one"},
    {"--all-devices", nullptr, "every attached device at once, each in a process of its own"},
    {"--wait", "[=SECONDS]",
     "when no device is attached, wait for one (at most SECONDS) instead of\nfailing at once; "
     "not with --station or --all-devices",
     true},
    {"--station", nullptr,
     "wait for devices to be plugged in, download to each (one at a time, or\nall at once with "
     "--all-devices), wait for it to be unplugged, and go on\nuntil Ctrl-C, which ends with how many "
     "were done and how many failed\n(each download ends at a chunk boundary; the command ends once each has)"},
    {"--log", "FILE",
     "append one JSON line per device to FILE (a regular file, checked before\nthe first device): time, "
     "device path and serial, and per slot the file,\nbytes, SHA-256 and outcome"},
    {"--progress", "=json",
     "each progress step, message and slot result as one JSON object per\nline on standard error, and "
     "nothing else there (with several devices,\neach device's events carry its \"device\" and \"serial\")"},
});

// The five mode flags take no value; the file they work on is the positional INPUT of hdrgen's
// usage line, and --address overrides the offset each mode's text gives as its default.
const CommandOption kHdrgenOptions[] = {
    {"-C", nullptr, "Intel HEX, payload from the image at the offset (default 0x1000)"},
    {"-I", nullptr, "Intel HEX, the whole image, download address 0x0"},
    {"-N", nullptr, "binary, the whole file, to the code area (default 0x0)"},
    {"-S", nullptr, "binary, the whole file, to the external flash (default 0x0)"},
    {"-M", nullptr, "binary, payload from the file at the offset (default 0x1000)"},
    {"--address", "TEXT",
     "offset or download address: \"0x\" (lower-case x) and hexadecimal\ndigits; unlike voice and "
     "image, the \"0x\" may not be left out. A text\nwith no digit after it is refused; one with other "
     "characters after the\ndigits is read up to them, with a warning naming the address taken"},
    {"--port", "usb|uart", "the download port (default usb)"},
    {"--flash", "serial|nand", "the flash of -S (default serial)"},
    {"--image", "PATH", "the flat image of -C and -I goes to PATH instead"},
    {"--force", nullptr, "replace an image file that holds other data"},
};

// --address here accepts digits with or without "0x", unlike hdrgen's --address, which requires
// the prefix.
const CommandOption kVoiceOptions[] = {
    {"--address", "HEX", "device start address of the data: hexadecimal digits (\"0x\" optional)\nand nothing else (default 0)"},
    {"--flash", "serial|nand", "flash kind (default serial)"},
    {"--port", "usb|uart", "download port, decides the size rounding (default usb)"},
    {"--save-freq-nbit", nullptr, "position table entries also carry the rate and bits per code"},
    {"--keep-temp", nullptr,
     "keep each encoded .enc file beside its WAV file (a WAV listed\nagain, or differing only in case, gets NAME.ROW.enc)"},
    {"--output", "NAME",
     "the package's file name (default TAVO_DATA.HDR), in the last WAV\nfile's folder unless NAME is an absolute path"},
    {"--progress", "=json", "each progress step and message as one JSON object per line on\nstandard error, and nothing else there"},
};

// Bit widths of the codec; the help text marks -2 as encode only, and decode's usage line offers
// only -4 and -3.
const CommandOption kCodecOptions[] = {
    {"-4", nullptr, "4-bit ADPCM (default)"},
    {"-3", nullptr, "3-bit ADPCM"},
    {"-2", nullptr, "12-bit linear code words (encode only)"},
};

// --table applies to one FILE only, while --extract and --trusted-key work with any number of
// FILEs.
const CommandOption kInspectOptions[] = {
    {"--table", "TABLE",
     "the package's C source table (one FILE only); default: the table the\ngenerators write beside it "
     "(FILE up to its last '.', then \"h\")"},
    {"--extract", "DIR",
     "write each voice stream decoded into a WAV file and each picture into a\nPNG file in DIR (with "
     "several FILEs, in a folder per FILE inside DIR)"},
    {"--trusted-key", "FILE",
     "a minisign public key trusted to sign bundles, beside those of the\ntrusted keys folder (any number of times)"},
};

// All four bundle subcommands share this one option list and therefore one set of parser rules, so
// each help text starts with the subcommand it belongs to. The slot options used by create come
// first.
constexpr auto kBundleOptions = release::slotOptionsThen(release::kCreateSlotHelp, {
    {"--label", "TEXT", "create: the release's name, one line of text"},
    {"-o", "OUT", "create: the bundle's file (also --output OUT)"},
    {"--output", "OUT", "create: the same as -o"},
    {"-C", "DIR", "extract: the folder to write into"},
    {"--sign", "SECRET_KEY", "create: sign the bundle with this minisign secret key"},
    {"--key", "SECRET_KEY", "sign: the minisign secret key to sign with"},
    {"--trusted-comment", "TEXT",
     "sign, create --sign: the signature's trusted comment, one line (default\nas minisign: timestamp, file name)"},
    {"--trusted-key", "FILE",
     "check: a minisign public key trusted to sign bundles, beside those of\nthe trusted keys folder (any number of times)"},
    {"--require-signature", nullptr,
     "check: refuse the bundle unless it is signed by a trusted key (also the\nsetting require-signature)"},
    {"--progress", "=json",
     "progress, the manifest and each file's result as one JSON object per\nline on standard error, and "
     "nothing else there"},
});

// The value "[=FILE]" starts with '[', so termOf prints "--install-udev-rule[=FILE]" with no space
// between them.
const CommandOption kDoctorOptions[] = {
    {"--device", "D", "the device a download would use, by bus path or serial number"},
    {"--udev-rule", nullptr, "print the udev rule that lets the logged-in user open the\ndevice with the ids in effect"},
    {"--install-udev-rule", "[=FILE]",
     "write that rule where udev reads it\n(/etc/udev/rules.d/70-q8nv.rules, or FILE); refused for the\n"
     "placeholder ids ffff:0001",
     true},
};

// With --progress=json the JSON objects replace the table, not add to it.
const CommandOption kDevicesOptions[] = {
    {"--all", nullptr, "also every other device on the bus that might be one (vendor-specific)"},
    {"--progress", "=json", "one JSON object per device on standard error instead of the table"},
};

// --usb is listed as the default, and --speed and --device each apply only to one of the two
// consoles.
const CommandOption kConsoleOptions[] = {
    {"--usb", nullptr,
     "the device console (default): the request byte 0x40 on PIPE00, then the\ntext the device sends on PIPE01"},
    {"--serial", "PORT",
     "the serial console on PORT: COMn (serial/README.md tells which device\nthat is) or a device path "
     "such as /dev/ttyUSB0; 8 data bits, no parity,\none stop bit"},
    {"--speed", "N", "115200 (default) or 57600, for --serial"},
    {"--device", "D", "the device, by bus path or serial number, for --usb"},
    {"--progress", "=json", "one JSON object per line of text on standard error, and nothing else"},
};

// Declared before the table because the table names it; it is defined after the table and reaches
// the table through findCommand.
int runHelp(int argc, char** argv);

// The entry order is the order of the overview's usage lines and of findCommand's search, so names
// must be unique. Entries with {} for environment or files get no such section. download, station
// and image take their texts or keys from headers included above.
const Command kCommands[] = {
    {{"download",
      "[--fw F] [--db F] [--voice F] [--font F | --bundle FILE] [--device D | --all-devices] [--wait[=SECONDS]] "
      "[--station] [--log FILE] [--trusted-key FILE] [--require-signature] [--progress=json]",
      "Downloads up to four download files into the device, slot by slot, and ends with a line per\n"
      "slot: its bytes and SHA-256 when it was sent, the file and the reason when it was not.\n",
      kDownloadOptions, "every slot given was downloaded",
      "a slot was not downloaded (its file and the reason on standard error)", kReleaseEnvironment, kReleaseFiles},
     runDownload},
    {kStationCommandText, runStationCommand},
    {{"hdrgen",
      "-C|-I|-N|-S|-M INPUT [--address TEXT] [--port usb|uart] [--flash serial|nand] [--image PATH] [--force]",
      "Converts an Intel HEX or binary firmware build into a download file named after INPUT\n"
      "with its last three characters replaced by \"hdr\" (the HEX options also leave the flat\n"
      "image, \"bin\" in their place). Each file appears only when it is complete. An existing\n"
      "image file with other data (a toolchain's own binary) is not replaced without --force.\n"
      "The report goes to standard output, warnings and the line that stops a conversion to\n"
      "standard error.\n",
      kHdrgenOptions, "the download file is written", "the conversion stopped (its last report line on standard error)",
      {}, {}},
     runHdrgen},
    {{"voice",
      "[--address HEX] [--flash serial|nand] [--port usb|uart] [--save-freq-nbit] [--keep-temp] [--output NAME] "
      "[--progress=json] WAV[:3|:4] ...",
      "Compresses WAV files into a voice data package and its C source table, written in the\n"
      "folder of the last WAV file. Each WAV is coded with 4 bits per code, or 3 with WAV:3.\n"
      "Every file appears only when it is complete; the paths are printed at the end.\n",
      kVoiceOptions, "the package and its C source table are written",
      "the job failed (its message on standard error); nothing partial is left", kCodecEnvironment, {}},
     runVoice},
    {kImageCommandText, runImage},
    {{"codec", "encode [-4|-3|-2] IN OUT [IN OUT ...] | codec decode [-4|-3] IN OUT [IN OUT ...]",
      "Runs the voice codec library (libtavo100.so) on pairs of files, in one load of the library,\n"
      "so the codec state carries from one file to the next as in a voice job.\n",
      kCodecOptions, "every pair was converted", "a file failed (the codec's report on standard error)",
      kCodecEnvironment, {}},
     runCodec},
    {{"inspect", "[--table TABLE] [--extract DIR] [--trusted-key FILE] FILE ...",
      "Shows what download files hold: the header fields as the download panel logs them, the\n"
      "size field and block count checked against the payload on disk and, for a voice or image\n"
      "data package, each entry with its address and size, read with the package's C source\n"
      "table. A file that does not hold what it claims is reported with the offset where it\n"
      "stops making sense. A release bundle (vantor bundle) shows its manifest, then each of its\n"
      "download files as above, after the bundle's own checks, and who signed it.\n",
      kInspectOptions, "every file holds what it claims",
      "a file does not hold what it claims, or could not be read or extracted", kInspectEnvironment, kInspectFiles},
     runInspect},
    {{"bundle",
      "create --label TEXT -o OUT [--fw F] [--db F] [--voice F] [--font F] [--sign SECRET_KEY] "
      "[--trusted-comment TEXT] [--progress=json] | bundle sign FILE --key SECRET_KEY [--trusted-comment TEXT] | "
      "bundle check [--trusted-key FILE] [--require-signature] [--progress=json] FILE | "
      "bundle extract [--progress=json] FILE -C DIR",
      "Release bundles: one file per release, a zip archive (unzip -l lists it) that holds the\n"
      "release's download files unchanged and stored (not compressed), and manifest.json with\n"
      "the label, the creation time and, per slot, the file's name, size, SHA-256, port, flash\n"
      "kind and start address. vantor inspect shows a bundle's manifest and each of its files.\n"
      "  create          write the bundle OUT from the download files given (any of the four\n"
      "                  slots), each refused unless it is a sound download file; OUT appears\n"
      "                  only once it is complete and checked, and is none of the files;\n"
      "                  with --sign, signed as sign does\n"
      "  sign FILE       sign the bundle: a minisign signature of manifest.json (which holds\n"
      "                  every file's SHA-256) added as manifest.json.minisig; the bundle is\n"
      "                  checked first and replaced only once the signed copy checks out.\n"
      "                  minisign can make it too: minisign -Sm manifest.json, then\n"
      "                  zip -0 FILE manifest.json.minisig; and check it: minisign -V -p KEY.pub\n"
      "                  -m manifest.json beside the .minisig taken out of the bundle\n"
      "  check FILE      check the bundle: every file against the manifest (size, SHA-256,\n"
      "                  header fields) and as a download file; a bad bundle is refused with\n"
      "                  the reason; then who signed it: \"signed by key ID ... (trusted\n"
      "                  comment ...), trusted\" or \"... untrusted key\", or \"unsigned\"\n"
      "  extract FILE    check the bundle, then write its files and manifest.json into DIR\n"
      "                  (made when missing); nothing is written outside DIR, no link followed\n",
      kBundleOptions, "the bundle was written or signed, holds what it claims, or was extracted",
      "the bundle could not be written or signed, is refused (the reason on standard error),\nor could not be extracted",
      kBundleEnvironment, kBundleFiles},
     runBundle},
    {{"doctor", "[--device D] [--udev-rule | --install-udev-rule[=FILE]]",
      "Tells what stands between this program and the device: the USB library backend in use,\n"
      "which devices with the configured ids are on the bus, whether this user may open each\n"
      "(and if not, the command that installs the udev rule), which one a download would use,\n"
      "and whether the USB transfer and codec libraries load.\n",
      kDoctorOptions, "a download can go ahead (or the rule was printed or written)",
      "a download cannot go ahead (see the report), or the rule could not be made", kDeviceEnvironment,
      kDoctorFiles},
     runDoctor},
    {{"devices", "[--all] [--progress=json]",
      "Lists the attached devices with the configured ids: bus path, ids, serial number, whether\n"
      "this user may open it, and the backend that serves it (RZ8USB_BACKEND; with the simulator\n"
      "backend, each folder of Q8NV_SIM_DIR is a device, sim-1, sim-2, ...).\n",
      kDevicesOptions, "the bus was read (also when no device is attached)", "the bus could not be read",
      kDevicesEnvironment, kDeviceFiles},
     runDevices},
    {{"console", "[--usb | --serial PORT [--speed N]] [--device D] [--progress=json]",
      "Shows what the device says on standard output until Ctrl-C, or until the device goes away.\n",
      kConsoleOptions, "ended by Ctrl-C", "the device or the port could not be opened, or went away",
      kConsoleEnvironment, kDeviceFiles},
     runConsole},
    {{"help", "[COMMAND]", "Prints the help of COMMAND (as vantor COMMAND --help does), or the overview.\n", {},
      "the help was printed", "standard output could not be written", {}, {}},
     runHelp},
};

// What the overview's sections name: everything any command reads.
const CommandText kOverview = {"", "", "", {}, "the command's job is done",
                               "the job failed; its message is on standard error", kOverviewEnvironment, kOverviewFiles};

// No positional argument prints the overview and one prints that command's help, both on standard
// output and returning kExitOk. Two or more, an unknown name or a bad option end in a usage error.
// "vantor help help" also works, since help is in the table.
int runHelp(int argc, char** argv) {
  // Parses with help's own entry, which declares no options, so the rules come from an empty
  // option list.
  const Args args(argc, argv, optionRules("help"));
  if (!args.ok()) return usageError("help", args.error(), nullptr);
  if (args.positional().size() > 1) return usageError("help", "give one COMMAND", nullptr);
  if (args.positional().empty()) {
    std::fputs(overviewText().c_str(), stdout);
    return kExitOk;
  }
  const Command* command = findCommand(args.positional().front().c_str());
  // The usage error names the word as given, for example "vantor help: no command flash".
  if (command == nullptr) return usageError("help", "no command " + args.positional().front(), nullptr);
  // false sends the help to standard output, as a request for help and not an error.
  printCommandHelp(*command, false);
  return kExitOk;
}

}  // namespace

// The span views the static table and stays valid for the whole run.
std::span<const Command> commands() { return kCommands; }

// Exact, case-sensitive name match; null when no entry has the name.
const Command* findCommand(const char* name) {
  for (const auto& c : kCommands) {
    if (std::strcmp(c.text.name, name) == 0) return &c;
  }
  return nullptr;
}

// The result of findCommand is dereferenced directly, so name must be one of the table's command
// names.
std::vector<OptionRule> optionRules(const char* name) { return optionRules(findCommand(name)->text); }

// Fixed lines first for the main panel forms, then one line per table entry as "  vantor NAME
// USAGE". For codec this prints "vantor codec encode ... | codec decode ...", because its usage
// text itself repeats "codec". The common options and the sections built from kOverview follow.
std::string overviewText() {
  std::string out =
      "usage: vantor [--device D] [--simulate] | vantor COMMAND [OPTIONS]\n\n"
      "  vantor              open the main panel\n"
      "  vantor --simulate   the same, wired to a freshly started device simulator\n"
      "  vantor --device D   the main panel, downloading to the device D (bus path or serial)\n";
  for (const auto& c : kCommands) out += std::string("  vantor ") + c.text.name + " " + c.text.usage + "\n";
  out += "\nvantor help COMMAND (or vantor COMMAND --help) tells more about a command. Every command\n"
         "takes these options too:\n";
  return out + optionLines(commonOptions()) + sectionsText(kOverview);
}

// toStderr picks the stream: usageError passes true, runHelp passes false.
void printCommandHelp(const Command& command, bool toStderr) {
  std::fputs(helpText(command.text).c_str(), toStderr ? stderr : stdout);
}

// Builds "vantor NAME: PROBLEM" and returns kExitUsage on every path. With JSON output it emits
// one error message and no help. Otherwise it prints the line on standard error and, when withHelp
// is set and name is a command, that command's help after it.
int usageError(const char* name, const std::string& problem, JsonProgress* json, bool withHelp) {
  const std::string text = std::string("vantor ") + name + ": " + problem;
  if (json != nullptr) {
    json->message(text, true);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
    // findCommand is checked here because name is not guaranteed to match a table entry.
    if (const Command* command = findCommand(name); command != nullptr && withHelp) printCommandHelp(*command, true);
  }
  return kExitUsage;
}

}  // namespace vantor::cli
