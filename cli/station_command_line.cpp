#include "cli/station_command_line.h"

#include "cli/args.h"

namespace vantor::cli {

StationCommandLine parseStationCommandLine(int argc, char** argv) {
  static const char* const kSlotOptions[download::kSlotCount] = {"--fw", "--db", "--voice", "--font"};
  StationCommandLine line;
  const Args args(argc, argv, {{"--fw", true}, {"--db", true}, {"--voice", true}, {"--font", true}, {"--log", true}});
  if (!args.ok()) {
    line.error = args.error();
    return line;
  }
  if (!args.positional().empty()) {
    line.error = "unexpected argument " + args.positional().front();
    return line;
  }
  bool any = false;
  for (int slot = 0; slot < download::kSlotCount; ++slot) {
    std::string& file = line.settings.files[static_cast<std::size_t>(slot)];
    file = args.value(kSlotOptions[slot]).value_or("");
    if (args.has(kSlotOptions[slot]) && file.empty()) {
      line.error = std::string(kSlotOptions[slot]) + " needs a file";
      return line;
    }
    any = any || !file.empty();
  }
  if (!any) {
    line.error = "nothing to download";
    return line;
  }
  if (args.has("--log") && args.value("--log")->empty()) {
    line.error = "--log needs a file";
    return line;
  }
  line.settings.arguments = download::station::slotArguments(line.settings.files);
  line.settings.logPath = args.value("--log").value_or("");
  line.settings.loop = true;
  line.settings.allDevices = true;
  return line;
}

}  // namespace vantor::cli
