/*
 * Produces the udev rule text for given ids, writes that text through common::OutputFile, and
 * gives the command line that installs and activates the rule.
 */
#include "doctor/udev_rule.h"

#include <cstdio>

#include "common/output_file.h"

namespace vantor::doctor {

std::string udevRule(UsbIds ids) {
  char id[16];
  std::snprintf(id, sizeof id, "%04x:%04x", ids.vendor, ids.product);
  char line[256];
  // The rule matches the whole USB device, not its interfaces, by four-digit lowercase ids, and
  // tags it uaccess.
  std::snprintf(line, sizeof line,
                "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"%04x\", "
                "ATTR{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                ids.vendor, ids.product);
  return std::string("# Q8-NV GPS device (USB ") + id +
         "): the user logged in at the seat may open it (vantor download).\n"
         "# Made by `vantor doctor --install-udev-rule`; it must sort before 73-seat-late.rules.\n" +
         line;
}

std::string installRule(UsbIds ids, const std::string& path) {
  const std::string rule = udevRule(ids);
  common::OutputFile file;
  // The rule is written only when create succeeded; commit's result decides whether the call
  // succeeds.
  if (file.create(path)) file.write(rule.data(), rule.size());
  return file.commit() ? std::string() : file.failureText();
}

std::string installRuleCommand() {
  return "sudo vantor doctor --install-udev-rule && sudo udevadm control --reload && sudo udevadm trigger";
}

}  // namespace vantor::doctor
