// The Debian packages CPack makes (once per test run, in the folder VANTOR_PACKAGE_DIR), vantor
// and vantor-sim: what each holds, that their
// dependencies name the Debian packages every library their programs link against comes from
// (and that neither needs libssl), their control data, lintian's verdict, and that the
// programs run from the unpacked tree in a clean environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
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

class DebianPackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new TempDir;
    for (const auto& e : fs::directory_iterator(VANTOR_PACKAGE_DIR)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() != ".deb") continue;
      if (name.rfind("vantor_", 0) == 0) main_ = e.path().string();
      if (name.rfind("vantor-sim_", 0) == 0) sim_ = e.path().string();
    }
    // Both unpacked into one tree, as they install.
    for (const std::string& deb : {main_, sim_}) {
      if (!deb.empty()) runProgram("dpkg-deb -x " + deb + " " + root(), out_->path().string());
    }
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(main_.empty() || sim_.empty())
        << "no packages in " << VANTOR_PACKAGE_DIR << " (the test make_debian_packages makes them)";
  }

  static std::string root() { return out_->path().string() + "/root"; }
  static std::string field(const std::string& deb, const std::string& name) {
    const ProgramRun r = runProgram("dpkg-deb -f " + deb + " " + name, out_->path().string());
    return trim(r.out);
  }

  static TempDir* out_;
  static std::string main_, sim_;
};
TempDir* DebianPackages::out_ = nullptr;
std::string DebianPackages::main_, DebianPackages::sim_;

TEST_F(DebianPackages, EachHoldsItsFiles) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> contents = {
      {main_,
       {"./usr/bin/vantor", "./usr/lib/vantor/vantor-gui", "./usr/lib/vantor/vantor-image",
        "./usr/lib/vantor/libtavo100.so", "./usr/lib/vantor/librz8usb.so", "./usr/share/bash-completion/completions/vantor",
        std::string("./usr/share/applications/") + VANTOR_APP_ID + ".desktop",
        std::string("./usr/share/metainfo/") + VANTOR_APP_ID + ".metainfo.xml",
        "./usr/share/icons/hicolor/scalable/apps/vantor.svg",
        "./usr/share/man/man1/vantor.1.gz", "./usr/share/man/man1/vantor-download.1.gz",
        "./usr/share/doc/vantor/copyright", "./usr/share/doc/vantor/changelog.gz"}},
      {sim_,
       {"./usr/bin/q8nv-sim", "./usr/share/man/man1/q8nv-sim.1.gz", "./usr/share/doc/vantor-sim/copyright",
        "./usr/share/doc/vantor-sim/changelog.gz"}},
  };
  for (const auto& [deb, files] : contents) {
    const std::string listing = runProgram("dpkg-deb -c " + deb, out_->path().string()).out;
    for (const std::string& file : files) EXPECT_NE(listing.find(" " + file + "\n"), std::string::npos) << deb << ": " << file;
  }
  const std::string mainListing = runProgram("dpkg-deb -c " + main_, out_->path().string()).out;
  for (const char* elsewhere : {"./usr/bin/q8nv-sim", "./usr/bin/vantor-gui", "./usr/bin/vantor-image"}) {
    EXPECT_EQ(mainListing.find(std::string(" ") + elsewhere + "\n"), std::string::npos) << elsewhere;
  }
  // No udev rule: nothing grants access to the placeholder ids ffff:0001.
  EXPECT_EQ(mainListing.find("udev"), std::string::npos) << mainListing;
}

// Every date in a package, of its archive's members and of the files in its control and data
// archives, is the release's time (SOURCE_DATE_EPOCH, else the changelog's date), not the
// build's clock.
TEST_F(DebianPackages, DateEverythingAtTheReleasesTime) {
  const char* given = std::getenv("SOURCE_DATE_EPOCH");
  const std::time_t release = given != nullptr && *given != '\0' ? std::stoll(given) : VANTOR_SOURCE_DATE_EPOCH;
  std::tm utc{};
  ::gmtime_r(&release, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
  for (const std::string& deb : {main_, sim_}) {
    SCOPED_TRACE(deb);
    // The ar archive: "!<arch>\n", then a 60-byte header per member, its date at 16 (12 digits).
    const std::vector<std::uint8_t> bytes = readBytes(deb);
    ASSERT_GT(bytes.size(), 8u);
    int members = 0;
    for (std::size_t at = 8; at + 60 <= bytes.size(); ++members) {
      const std::string header(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 60));
      EXPECT_EQ(std::stoll(header.substr(16, 12)), release) << header.substr(0, 16);
      const std::size_t size = std::stoull(header.substr(48, 10));
      at += 60 + size + size % 2;
    }
    EXPECT_EQ(members, 3) << "debian-binary, control.tar, data.tar";
    for (const char* part : {"--ctrl-tarfile", "--fsys-tarfile"}) {
      const ProgramRun list = runProgram(std::string("dpkg-deb ") + part + " " + deb +
                                             " | tar -tv --full-time --utc --numeric-owner",
                                         out_->path().string());
      ASSERT_EQ(list.status, 0) << list.err;
      std::istringstream lines(list.out);
      int entries = 0;
      for (std::string line; std::getline(lines, line); ++entries) {
        // "-rw-r--r-- 0/0  56 2026-12-17 04:52:04 ./md5sums"
        EXPECT_NE(line.find(std::string(" ") + stamp + " ./"), std::string::npos) << line;
      }
      EXPECT_GT(entries, 1) << part;
    }
  }
}

// What the packages hold is stripped, without the compilers' .comment sections.
TEST_F(DebianPackages, ProgramsAndLibrariesAreStrippedOfTheirCommentSections) {
  for (const char* elf : {"usr/bin/vantor", "usr/bin/q8nv-sim", "usr/lib/vantor/vantor-gui", "usr/lib/vantor/vantor-image",
                          "usr/lib/vantor/libtavo100.so", "usr/lib/vantor/librz8usb.so"}) {
    const std::string sections = runProgram("readelf -SW " + root() + "/" + elf, out_->path().string()).out;
    EXPECT_NE(sections.find(".dynsym"), std::string::npos) << elf;
    EXPECT_EQ(sections.find(" .comment "), std::string::npos) << elf;
    EXPECT_EQ(sections.find(" .symtab "), std::string::npos) << elf;
  }
}

TEST_F(DebianPackages, DependOnWhatTheirProgramsLinkAndNeitherOnLibssl) {
  const std::set<std::string> mainDepends = dependNames(field(main_, "Depends"));
  for (const char* needed : {"libc6", "libusb-1.0-0", "libqt6widgets6", "qt6-qpa-plugins"}) {
    EXPECT_EQ(mainDepends.count(needed), 1u) << needed << " missing from " << field(main_, "Depends");
  }
  EXPECT_EQ(mainDepends.count("libssl3"), 0u) << field(main_, "Depends");
  const std::set<std::string> simDepends = dependNames(field(sim_, "Depends"));
  EXPECT_EQ(simDepends.count("libssl3"), 0u) << field(sim_, "Depends");  // its SHA-256 is our own

  // Every library a program or library of a package links against comes from a package it
  // depends on (as this machine's package database tells), so a fresh machine gets them all.
  const std::vector<std::pair<std::string, std::vector<std::string>>> elves = {
      {main_,
       {"usr/bin/vantor", "usr/lib/vantor/vantor-gui", "usr/lib/vantor/vantor-image", "usr/lib/vantor/libtavo100.so",
        "usr/lib/vantor/librz8usb.so"}},
      {sim_, {"usr/bin/q8nv-sim"}},
  };
  for (const auto& [deb, files] : elves) {
    const std::set<std::string> depends = dependNames(field(deb, "Depends"));
    for (const std::string& elf : files) {
      for (const std::string& needed : neededOf(root() + "/" + elf)) {
        const ProgramRun owner = runProgram("dpkg -S '*/" + needed + "' | head -n 1", out_->path().string());
        const std::string package = owner.out.substr(0, owner.out.find_first_of(":,"));
        ASSERT_FALSE(package.empty()) << needed;
        EXPECT_EQ(depends.count(package), 1u) << elf << " needs " << needed << " from " << package;
      }
    }
  }
}

TEST_F(DebianPackages, ControlDataNamesTheMaintainerAndCallsNoLdconfig) {
  for (const std::string& deb : {main_, sim_}) {
    EXPECT_EQ(field(deb, "Maintainer"), VANTOR_PACKAGE_MAINTAINER) << deb;
    EXPECT_EQ(field(deb, "Maintainer").find("@localhost"), std::string::npos);
    // A summary and a long description, with nothing of a CMake list (our texts have no ';')
    // and no quote CPack garbled.
    const std::string description = field(deb, "Description");
    EXPECT_GE(std::count(description.begin(), description.end(), '\n'), 2) << description;
    EXPECT_EQ(description.find_first_of(";\""), std::string::npos) << description;
    const std::string control = out_->path().string() + "/control-" + fs::path(deb).stem().string();
    ASSERT_EQ(runProgram("dpkg-deb -e " + deb + " " + control, out_->path().string()).status, 0);
    for (const char* script : {"preinst", "postinst", "prerm", "postrm", "triggers"}) {
      EXPECT_EQ(readText(control + "/" + script).find("ldconfig"), std::string::npos) << deb << ": " << script;
      // Nothing is triggered for the placeholder ids.
      EXPECT_EQ(readText(control + "/" + script).find("trigger"), std::string::npos) << deb << ": " << script;
      EXPECT_EQ(readText(control + "/" + script).find("ffff"), std::string::npos) << deb << ": " << script;
    }
  }
}

// lintian, when this machine has it (scripts/setup.sh installs it): no error, and none of the
// faults that were found in these packages before, whatever their level.
TEST_F(DebianPackages, LintianFindsNoError) {
  if (runProgram("command -v lintian", out_->path().string()).status != 0) GTEST_SKIP() << "lintian is not installed";
  const ProgramRun r = runProgram("lintian --display-info --tag-display-limit 0 " + main_ + " " + sim_, out_->path().string());
  const std::set<std::string> faults = {"no-copyright-file",          "bogus-mail-host",
                                        "no-changelog",               "no-manual-page",
                                        "maintscript-calls-ldconfig", "hardening-no-bindnow",
                                        "hardening-no-fortify-functions", "hardening-no-pie",
                                        "hardening-no-relro",         "binary-has-unneeded-section",
                                        "desktop-entry-contains-unknown-key", "desktop-entry-invalid-category",
                                        "appstream-metadata-invalid",         "appstream-metadata-legacy-format"};
  std::istringstream lines(r.out);
  int tags = 0;
  for (std::string line; std::getline(lines, line);) {
    // "E: vantor: no-copyright-file", "I: vantor: hardening-no-bindnow [usr/bin/vantor]"
    if (line.size() < 3 || line[1] != ':') continue;
    ++tags;
    const auto afterPackage = line.find(": ", 3);
    std::istringstream rest(afterPackage == std::string::npos ? "" : line.substr(afterPackage + 2));
    std::string tag;
    rest >> tag;
    EXPECT_TRUE(line[0] != 'E' && faults.count(tag) == 0) << line;
  }
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
  std::cout << "lintian, " << tags << " tags:\n" << r.out;
}

TEST_F(DebianPackages, ProgramsRunUnpacked) {
  ProgramRun r = runProgram(cleanEnvironment(out_->path().string()) + " " + root() + "/usr/bin/vantor --version", out_->path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  r = runProgram(cleanEnvironment(out_->path().string()) + " " + root() + "/usr/bin/vantor doctor", out_->path().string());
  EXPECT_NE(r.out.find("libtavo100.so loads (" + root() + "/usr/bin/../lib/vantor/libtavo100.so)"), std::string::npos)
      << r.out;
  r = runProgram(cleanEnvironment(out_->path().string()) + " " + root() + "/usr/bin/q8nv-sim --help", out_->path().string());
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace vantor::test
