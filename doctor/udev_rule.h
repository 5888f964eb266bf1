// The udev rule that lets the user at the seat open the Q8-NV (tag "uaccess"), for given ids.
#pragma once

#include <string>

#include "doctor/doctor_probe.h"

namespace vantor::doctor {

// Where the rule goes: udev's folder for a site's own rules.
inline constexpr const char* kRuleFileName = "70-q8nv.rules";
inline constexpr const char* kRulePath = "/etc/udev/rules.d/70-q8nv.rules";

std::string udevRule(UsbIds ids);

// Writes the rule for `ids` to `path`, complete or not at all (an earlier rule stays as it was
// when the new one cannot be written). Empty on success, else what went wrong.
std::string installRule(UsbIds ids, const std::string& path);

// The one command that installs the rule for the ids in effect.
std::string installRuleCommand();

}  // namespace vantor::doctor
