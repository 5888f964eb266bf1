// vantor devices [--all] [--progress=json]: the devices this program could download to.
#include <cstdio>
#include <memory>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/commands_list.h"
#include "cli/device_choice.h"
#include "cli/json_output.h"

namespace vantor::cli {

int runDevices(int argc, char** argv) {
  const Args args(argc, argv, optionRules("devices"));
  std::unique_ptr<JsonOutput> jsonOutput;
  if (wantsJsonProgress(argc, argv)) jsonOutput = std::make_unique<JsonOutput>("devices");
  JsonProgress* json = jsonOutput ? &jsonOutput->json() : nullptr;
  // The first problem wins: a parse error, then a stray positional argument, then a --progress
  // other than json.
  const std::string problem = !args.ok()                  ? args.error()
                              : !args.positional().empty() ? "unexpected argument " + args.positional().front()
                                                           : progressOptionError(args);
  if (!problem.empty()) return usageError("devices", problem, json);
  // deviceSettingReadable reports its own failure, so only the status is returned here.
  if (!deviceSettingReadable("devices", json)) return kExitFailed;
  const rz8usb::Config config = rz8usb::readConfig();
  const rz8usb::DeviceListing listing = rz8usb::listDevices(config, args.has("--all"));
  if (!listing.readable) {
    const std::string text = "vantor devices: the bus cannot be read: " + listing.detail;
    if (json != nullptr) json->message(text, true);
    else std::fprintf(stderr, "%s\n", text.c_str());
    return kExitFailed;
  }
  const char* backend = backendName(config);
  if (json != nullptr) {
    // In JSON mode each device is one event; an empty list sends no events and still exits 0.
    for (const auto& d : listing.devices) json->event("device", deviceFields(d, backend));
    return kExitOk;
  }
  // Finding no device is not a failure. The configured ids are printed as four hex digits each, so
  // vendor 0x1234 and product 0x5678 print "1234:5678", nine characters that fit the 16-byte
  // buffer.
  if (listing.devices.empty()) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", config.device.vendor, config.device.product);
    std::fprintf(stderr, "vantor devices: no device with the ids %s (backend %s)\n", ids, backend);
    return kExitOk;
  }
  std::printf("%s\n", deviceHeading().c_str());
  for (const auto& d : listing.devices) std::printf("%s\n", deviceLine(d, backend).c_str());
  return kExitOk;
}

}  // namespace vantor::cli
