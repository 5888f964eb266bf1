// vantor doctor [--udev-rule]: what stands between the program and the device, or the udev
// rule for the ids in effect.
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
  const Args args(argc, argv, {{"--udev-rule", false}, {"--device", true}});
  if (!args.ok() || !args.positional().empty()) {
    return usageError("doctor", args.ok() ? "unexpected argument " + args.positional().front() : args.error(), nullptr);
  }
  applyDeviceChoice(args.value("--device"));
  const doctor::DoctorSettings settings = doctor::settingsFromEnvironment();
  if (args.has("--udev-rule")) {
    if (!settings.badIds.empty()) {
      std::fprintf(stderr, "vantor doctor: RZ8USB_DEVICE \"%s\" is not VID:PID in hex\n", settings.badIds.c_str());
      return kExitFailed;
    }
    std::fputs(doctor::udevRule(settings.ids).c_str(), stdout);
    return kExitOk;
  }
  const auto probe = doctor::systemProbe();
  const doctor::DoctorReport report = doctor::examine(settings, *probe);
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  return report.ready ? kExitOk : kExitFailed;
}

}  // namespace vantor::cli
