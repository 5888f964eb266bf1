// The udev rule that lets the user at the seat open the Q8-NV (tag "uaccess"), for given ids.
#pragma once

#include <string>

#include "doctor/doctor_probe.h"

namespace vantor::doctor {

// Where the package installs the rule for the default ids, and where a site puts its own.
inline constexpr const char* kRuleFileName = "70-q8nv.rules";

std::string udevRule(UsbIds ids);

// The one command that installs the rule for the ids in effect.
std::string installRuleCommand();

}  // namespace vantor::doctor
