/*
 * Reads the `vantor station` command line into slots, a log path and a quiet flag, stopping at the
 * first usage error. It then turns a parsed line into station settings that serve every plugged-in
 * device in a loop.
 */
#include "release/station_command_line.h"

#include "release/station_options.h"
#include "release/station_settings.h"

namespace vantor::release {

StationCommandLine parseStationCommandLine(int argc, char** argv) {
  StationCommandLine line;
  const common::Args args(argc, argv, common::optionRules(kStationOptions));
  // Each refusal returns the line as filled so far with `error` set, so only the first problem
  // found is reported.
  auto refuse = [&line](std::string error) {
    line.error = std::move(error);
    return line;
  };
  if (!args.ok()) return refuse(args.error());
  if (!args.positional().empty()) return refuse("unexpected argument " + args.positional().front());
  if (std::string error = readSlots(args, line.slots); !error.empty()) return refuse(std::move(error));
  if (!line.slots.any()) return refuse("nothing to download");
  // A bare --log is refused here, so an empty logPath below means --log was not given.
  if (args.has("--log") && args.value("--log")->empty()) return refuse("--log needs a file");
  line.logPath = args.value("--log").value_or("");
  line.quiet = args.has("--quiet");
  return line;
}

download::station::StationSettings stationSettings(const StationCommandLine& line, std::string program) {
  download::station::StationSettings settings = stationSettings(line.slots, std::move(program));
  settings.logPath = line.logPath;
  settings.loop = true;
  settings.allDevices = true;
  return settings;
}

}  // namespace vantor::release
