// The help text of a command, made from its declaration, and the rules of its option parser.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "cli/command.h"

namespace vantor::cli {
namespace {

// The options every command takes. helpText appends them after a command's own options, and the
// overview prints them alone through commonOptions. A null value means the option takes no
// argument.
const CommandOption kCommonOptions[] = {
    {"--quiet", nullptr, "no report, summary or progress: only warnings and failures, on\nstandard error"},
    {"--verbose", nullptr, "also the USB transfer library's diagnostics on standard error"},
    {"-V, --version", nullptr, "print the version and end"},
    {"-h, --help", nullptr, "print this help and end"},
};

// One line of an Environment or Files section: key is what a command's list names and entryOf
// matches, and text is the explanation, each '\n' in it starting a continuation line that addItems
// indents.
struct Entry {
  const char* key;
  const char* term;  // as the help shows it; nullptr: the key
  const char* text;
};

// What each environment variable a command may read does.
const Entry kEnvironment[] = {
    {"RZ8USB_BACKEND", nullptr, "usb (default): the device through libusb-1.0; sim: a q8nv-sim"},
    {"Q8NV_SIM_DIR", nullptr,
     "the simulator's folder for RZ8USB_BACKEND=sim; several, separated\nby ':', are several devices"},
    {"RZ8USB_DEVICE", nullptr, "the device ids as VID:PID in hexadecimal, over the configuration file"},
    {"RZ8USB_CONFIG", nullptr, "another configuration file of the device ids"},
    {"RZ8USB_SELECT", nullptr, "the device to use, by bus path or serial number (--device sets it)"},
    {"RZ8USB_DEBUG", nullptr, "1: the USB transfer library's diagnostics (--verbose sets it)"},
    {"LD_LIBRARY_PATH", nullptr, "searched first for librz8usb.so and libtavo100.so"},
    {"VANTOR_COM<n>", nullptr, "the serial device COM<n> stands for (VANTOR_COM7=/dev/pts/3)"},
    {"VANTOR_TRUSTED_KEYS", nullptr, "another folder of trusted release signing keys (*.pub)"},
    {"VANTOR_REQUIRE_SIGNATURE", nullptr,
     "yes: refuse a bundle that is unsigned or signed by a key not trusted;\nno: do not (over the signing settings file)"},
    {"VANTOR_SIGNING_CONFIG", nullptr, "another signing settings file"},
    {"VANTOR_KEY_PASSWORD", nullptr,
     "the password of a protected secret key for sign and create --sign (else\nit is asked for on the terminal)"},
};

// The files a command may read or write, keyed by short names. Here term is the path printed;
// three of the four are the macros VANTOR_DEVICES_CONF, VANTOR_TRUSTED_KEYS_DIR and
// VANTOR_SIGNING_CONF, and sectionsText prints term with no fallback to the key.
const Entry kFiles[] = {
    {"devices", VANTOR_DEVICES_CONF,
     "the device ids: a line \"device = VID:PID\" (hexadecimal);\nwithout it, the placeholder ffff:0001"},
    {"udev-rule", "/etc/udev/rules.d/70-q8nv.rules", "the udev rule --install-udev-rule writes"},
    {"trusted-keys", VANTOR_TRUSTED_KEYS_DIR,
     "the release signing keys trusted: minisign public key files, *.pub"},
    {"signing", VANTOR_SIGNING_CONF,
     "the line \"require-signature = yes\" refuses a bundle that is unsigned or\nsigned by a key not trusted"},
};

// Linear search by exact string comparison, so the first entry with the key wins. A key absent
// from the table throws std::logic_error naming it, so a command that lists an unknown variable or
// file fails when its help is built, not when it runs.
const Entry& entryOf(std::span<const Entry> entries, const char* key) {
  for (const Entry& e : entries) {
    if (std::strcmp(e.key, key) == 0) return e;
  }
  throw std::logic_error(std::string("no help for ") + key);
}

// "--address TEXT", "--wait[=SECONDS]".
std::string termOf(const CommandOption& option) {
  // Worked cases: {"--address", "TEXT"} gives "--address TEXT", {"--progress", "=json"} gives
  // "--progress=json", {"--wait", "[=SECONDS]"} gives "--wait[=SECONDS]".
  std::string term = option.name;
  if (option.value == nullptr) return term;
  const bool attached = option.value[0] == '=' || option.value[0] == '[';  // "--progress=json", "--wait[=S]"
  return term + (attached ? "" : " ") + option.value;
}

// Items "  TERM  text", the texts in one column, their further lines indented to it.
void addItems(std::string& out, const std::vector<std::pair<std::string, std::string>>& items) {
  // The text column starts after the longest term plus two spaces. For the exit status items "0",
  // "1", "2" the width is 1, so texts start at column 5 (2 + 1 + 2) and continuation lines get 5
  // spaces.
  std::size_t width = 0;
  for (const auto& [term, text] : items) width = std::max(width, term.size());
  const std::string indent(2 + width + 2, ' ');
  for (const auto& [term, text] : items) {
    out += "  " + term + std::string(width + 2 - term.size(), ' ');
    // Cuts text at each '\n'; find returns npos for the last piece, which min clamps to the size.
    // A text ending in '\n' adds no empty line, and an empty text adds nothing after the term, not
    // even a line break.
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      if (at > 0) out += indent;
      out += text.substr(at, end - at) + "\n";
      at = end + 1;
    }
  }
}

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const CommandOption> commonOptions() { return kCommonOptions; }

// The parser rules come from the command's declared options alone; the common options are not
// added here.
std::vector<OptionRule> optionRules(const CommandText& command) { return common::optionRules(command.options); }

// Options marked hidden are parsed but left out of the help; the rest keep their declared order.
std::string optionLines(std::span<const CommandOption> options) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const CommandOption& option : options) {
    if (!option.hidden) items.emplace_back(termOf(option), option.help);
  }
  std::string out;
  addItems(out, items);
  return out;
}

// Exit status is always printed; Environment and Files appear only when the command lists at least
// one key. The items vector is shared, so it is cleared before the files are added.
std::string sectionsText(const CommandText& command) {
  std::string out = "Exit status:\n";
  // Codes 0 and 1 take the command's own texts; the usage error text is the same for every
  // command.
  addItems(out, {{"0", command.success},
                 {"1", command.failure},
                 {"2", "a usage error: the problem and the help on standard error"}});
  std::vector<std::pair<std::string, std::string>> items;
  if (!command.environment.empty()) {
    out += "Environment:\n";
    for (const char* name : command.environment) {
      const Entry& e = entryOf(kEnvironment, name);
      items.emplace_back(e.term != nullptr ? e.term : e.key, e.text);
    }
    addItems(out, items);
  }
  if (!command.files.empty()) {
    out += "Files:\n";
    items.clear();
    for (const char* key : command.files) {
      const Entry& e = entryOf(kFiles, key);
      items.emplace_back(e.term, e.text);
    }
    addItems(out, items);
  }
  return out;
}

// The options are copied into a vector so the common options can follow the command's own. The
// result is the usage line, the description, the options and then the sections.
std::string helpText(const CommandText& command) {
  std::vector<CommandOption> options(command.options.begin(), command.options.end());
  options.insert(options.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
  return std::string("usage: vantor ") + command.name + " " + command.usage + "\n" + command.description +
         optionLines(options) + sectionsText(command);
}

// VANTOR_VERSION is a macro; the text ends with a newline, ready to print as it is.
std::string versionText() { return std::string("vantor ") + VANTOR_VERSION + "\n"; }

}  // namespace vantor::cli
