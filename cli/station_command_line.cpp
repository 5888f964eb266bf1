/*
 * Parses the `vantor station` arguments, stopping at the first usage error, and turns the parsed
 * line into station settings. In those settings loop and allDevices are always set.
 */
#include "cli/station_command_line.h"

#include "cli/station_help.h"

namespace vantor::cli {

StationCommandLine parseStationCommandLine(int argc, char** argv) {
  StationCommandLine line;
  const Args args(argc, argv, optionRules(kStationCommandText));
  // Returns a copy of `line` carrying just the error, so each check can end parsing in one
  // statement.
  auto refuse = [&line](std::string error) {
    line.error = std::move(error);
    return line;
  };
  if (!args.ok()) return refuse(args.error());
  if (!args.positional().empty()) return refuse("unexpected argument " + args.positional().front());
  if (std::string error = readSlots(args, line.slots); !error.empty()) return refuse(std::move(error));
  if (!line.slots.any()) return refuse("nothing to download");
  // A --log given with an empty value is refused; with no --log at all, the log path is empty.
  if (args.has("--log") && args.value("--log")->empty()) return refuse("--log needs a file");
  line.logPath = args.value("--log").value_or("");
  line.quiet = args.has("--quiet");
  return line;
}

download::station::StationSettings stationSettings(const StationCommandLine& line, const std::string& program) {
  download::station::StationSettings settings;
  settings.program = program;
  settings.files = line.slots.names;
  settings.arguments = line.slots.arguments;
  // release() is empty unless the bundle was opened before this call.
  settings.release = line.slots.release();
  settings.logPath = line.logPath;
  settings.loop = true;
  settings.allDevices = true;
  return settings;
}

}  // namespace vantor::cli
