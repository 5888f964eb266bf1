// The Debian package CPack makes: what it holds, that its dependencies name the Debian packages
// every library its programs link against comes from, and that its programs run from the
// unpacked tree in a clean environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/install/installed_tree.h"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Package names of a Depends field ("libc6 (>= 2.34), libusb-1.0-0 (>= 2:1.0.16)").
std::set<std::string> dependNames(const std::string& field) {
  std::set<std::string> names;
  std::istringstream parts(field);
  for (std::string part; std::getline(parts, part, ',');) {
    for (std::string alternative; !part.empty();) {
      const auto bar = part.find('|');
      alternative = part.substr(0, bar);
      part = bar == std::string::npos ? "" : part.substr(bar + 1);
      std::istringstream words(alternative);
      std::string name;
      words >> name;
      if (const auto colon = name.find(':'); colon != std::string::npos) name.resize(colon);
      if (!name.empty()) names.insert(name);
    }
  }
  return names;
}

TEST(DebianPackage, HoldsTheProgramsDependsOnWhatTheyLinkAndRunsUnpacked) {
  TempFolder out;
  ProgramRun r = runProgram(std::string(VANTOR_CPACK) + " --config " + VANTOR_BUILD_DIR + "/CPackConfig.cmake -G DEB -B " +
                                out.path(),
                            out.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string deb;
  for (const auto& e : fs::directory_iterator(out.path())) {
    if (e.path().extension() == ".deb") deb = e.path().string();
  }
  ASSERT_FALSE(deb.empty()) << r.out;

  r = runProgram("dpkg-deb -f " + deb + " Package Version Depends", out.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Package: vantor\n"), std::string::npos) << r.out;
  const auto dependsAt = r.out.find("Depends: ");
  ASSERT_NE(dependsAt, std::string::npos) << r.out;
  const std::set<std::string> depends = dependNames(trim(r.out.substr(dependsAt + 9)));
  for (const char* needed : {"libc6", "libusb-1.0-0", "libqt6widgets6", "qt6-qpa-plugins"}) {
    EXPECT_TRUE(depends.count(needed) == 1) << needed << " missing from " << r.out;
  }

  r = runProgram("dpkg-deb -c " + deb, out.path());
  for (const char* file : {"./usr/bin/vantor", "./usr/bin/vantor-gui", "./usr/bin/vantor-image", "./usr/bin/q8nv-sim",
                           "./usr/lib/vantor/libtavo100.so", "./usr/lib/vantor/librz8usb.so",
                           "./usr/lib/udev/rules.d/70-q8nv.rules", "./usr/share/applications/vantor.desktop",
                           "./usr/share/icons/hicolor/scalable/apps/vantor.svg"}) {
    EXPECT_NE(r.out.find(std::string(file) + "\n"), std::string::npos) << file;
  }

  const std::string root = out / "root";
  ASSERT_EQ(runProgram("dpkg-deb -x " + deb + " " + root, out.path()).status, 0);
  // Every library a program or library of the package links against comes from a package it
  // depends on (as this machine's package database tells), so a fresh machine gets them all.
  for (const char* elf : {"usr/bin/vantor", "usr/bin/vantor-gui", "usr/bin/vantor-image", "usr/bin/q8nv-sim",
                          "usr/lib/vantor/libtavo100.so", "usr/lib/vantor/librz8usb.so"}) {
    for (const std::string& needed : neededOf(root + "/" + elf)) {
      const ProgramRun owner = runProgram("dpkg -S '*/" + needed + "' | head -n 1", out.path());
      const std::string package = owner.out.substr(0, owner.out.find_first_of(":,"));
      ASSERT_FALSE(package.empty()) << needed;
      EXPECT_TRUE(depends.count(package) == 1) << elf << " needs " << needed << " from " << package;
    }
  }
  r = runProgram(cleanEnvironment(out.path()) + " " + root + "/usr/bin/vantor --version", out.path());
  EXPECT_EQ(r.status, 0) << r.err;
  r = runProgram(cleanEnvironment(out.path()) + " " + root + "/usr/bin/vantor doctor", out.path());
  EXPECT_NE(r.out.find("libtavo100.so loads (" + root + "/usr/bin/../lib/vantor/libtavo100.so)"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace vantor::test
