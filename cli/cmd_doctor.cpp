// vantor doctor [--udev-rule | --install-udev-rule[=FILE]]: what stands between the program and
// the device, or the udev rule for the ids in effect, printed or written where udev reads it.
#include <cstdio>
#include <string>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/device_choice.h"
#include "doctor/doctor.h"
#include "doctor/udev_rule.h"

namespace vantor::cli {

int runDoctor(int argc, char** argv) {
  const Args args(argc, argv, optionRules("doctor"));
  // A parse error is reported in preference to a stray positional argument.
  if (!args.ok() || !args.positional().empty()) {
    return usageError("doctor", args.ok() ? "unexpected argument " + args.positional().front() : args.error(), nullptr);
  }
  if (args.has("--udev-rule") && args.has("--install-udev-rule")) {
    return usageError("doctor", "--udev-rule and --install-udev-rule exclude each other", nullptr);
  }
  // --device is applied before settingsInEffect, so the ids and their source reflect it.
  applyDeviceChoice(args.value("--device"));
  const doctor::DoctorSettings settings = doctor::settingsInEffect();
  const bool install = args.has("--install-udev-rule");
  if (args.has("--udev-rule") || install) {
    // Both rule options need usable ids, and a problem with them stops the command before anything
    // is printed or written.
    if (!settings.idsProblem.empty()) {
      std::fprintf(stderr, "vantor doctor: %s\n", settings.idsProblem.c_str());
      return kExitFailed;
    }
    if (!install) {
      std::fputs(doctor::udevRule(settings.ids).c_str(), stdout);
      return kExitOk;
    }
    // No access is granted to whatever device answers to the placeholder.
    if (settings.idsFrom.empty()) {
      std::fprintf(stderr,
                   "vantor doctor: the device ids are the placeholder ffff:0001; set the Q8-NV's ids with a line "
                   "\"device = VID:PID\" in %s first\n",
                   settings.configFile.c_str());
      return kExitFailed;
    }
    // --install-udev-rule given alone (value "") writes doctor::kRulePath;
    // "--install-udev-rule=FILE" writes FILE.
    const std::string path = args.value("--install-udev-rule")->empty() ? doctor::kRulePath : *args.value("--install-udev-rule");
    // installRule returns a failure text, which is empty on success.
    if (const std::string failure = doctor::installRule(settings.ids, path); !failure.empty()) {
      std::fprintf(stderr, "vantor doctor: %s\n", failure.c_str());
      return kExitFailed;
    }
    std::printf("Wrote %s for the device %04x:%04x (%s). A device already plugged in gets it with:\n"
                "  sudo udevadm control --reload && sudo udevadm trigger\n",
                path.c_str(), settings.ids.vendor, settings.ids.product, settings.idsFrom.c_str());
    return kExitOk;
  }
  // Without either rule option, the report is built from the settings and a probe of the system;
  // its lines are printed, and its ready flag alone chooses the exit status.
  const auto probe = doctor::systemProbe();
  const doctor::DoctorReport report = doctor::examine(settings, *probe);
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  return report.ready ? kExitOk : kExitFailed;
}

}  // namespace vantor::cli
