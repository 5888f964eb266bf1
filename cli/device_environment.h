// The environment variables and files that the commands talking to the device read, as their
// declarations name them (cli/command.h: CommandText).
#pragma once

namespace vantor::cli {

inline constexpr const char* kDeviceEnvironment[] = {"RZ8USB_BACKEND", "Q8NV_SIM_DIR", "RZ8USB_DEVICE",  "RZ8USB_CONFIG",
                                                     "RZ8USB_SELECT",  "RZ8USB_DEBUG", "LD_LIBRARY_PATH"};
inline constexpr const char* kDeviceFiles[] = {"devices"};

// The same for the commands that send a release bundle, which also judge its signature.
inline constexpr const char* kReleaseEnvironment[] = {"RZ8USB_BACKEND",  "Q8NV_SIM_DIR",        "RZ8USB_DEVICE",
                                                      "RZ8USB_CONFIG",   "RZ8USB_SELECT",       "RZ8USB_DEBUG",
                                                      "LD_LIBRARY_PATH", "VANTOR_TRUSTED_KEYS", "VANTOR_REQUIRE_SIGNATURE",
                                                      "VANTOR_SIGNING_CONFIG"};
inline constexpr const char* kReleaseFiles[] = {"devices", "trusted-keys", "signing"};

}  // namespace vantor::cli
