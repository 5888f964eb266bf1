// cmake --install into a temporary prefix, then the installed programs run as a user runs them:
// a clean environment, no build folder on PATH or on any library path, the libraries found
// through the programs' own RUNPATH.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/install/installed_tree.h"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    const ProgramRun run = runProgram(std::string(VANTOR_CMAKE) + " --install " + VANTOR_BUILD_DIR + " --prefix " +
                                          prefix_->path().string(),
                                      prefix_->path().string());
    installStatus_ = run.status;
    installLog_ = run.out + run.err;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(installStatus_, 0) << installLog_; }

  static std::string bin(const std::string& name) { return prefix_->path().string() + "/bin/" + name; }
  // Runs an installed vantor in a clean environment from the scratch folder.
  ProgramRun vantor(const std::string& arguments, const std::vector<std::string>& env = {}) {
    return runProgram("cd " + work_.path().string() + " && " + cleanEnvironment(work_.path().string(), env) + " " + bin("vantor") + " " +
                          arguments,
                      work_.path().string());
  }

  static TempDir* prefix_;
  static int installStatus_;
  static std::string installLog_;
  TempDir work_;
};
TempDir* Installed::prefix_ = nullptr;
int Installed::installStatus_ = -1;
std::string Installed::installLog_;

TEST_F(Installed, LaysOutProgramsLibrariesDocumentsAndDesktopFiles) {
  const std::string root = prefix_->path().string();
  const std::string desktopEntry = std::string("share/applications/") + VANTOR_APP_ID + ".desktop";
  for (const std::string file :
       {"bin/vantor", "bin/q8nv-sim", "lib/vantor/vantor-gui", "lib/vantor/vantor-image", "lib/vantor/libtavo100.so",
        "lib/vantor/librz8usb.so", desktopEntry.c_str(), "share/icons/hicolor/scalable/apps/vantor.svg",
        "share/doc/vantor/devices.conf.example", "share/man/man1/vantor.1.gz", "share/man/man1/q8nv-sim.1.gz",
        "share/bash-completion/completions/vantor"}) {
    EXPECT_TRUE(fs::is_regular_file(root + "/" + file)) << file;
  }
  // The copyright and changelog in Debian's forms are the packages' alone.
  for (const char* debianOnly : {"share/doc/vantor/copyright", "share/doc/vantor/changelog.gz",
                                 "share/doc/vantor-sim/copyright", "share/doc/vantor-sim/changelog.gz"}) {
    EXPECT_FALSE(fs::exists(root + "/" + debianOnly)) << debianOnly;
  }
  // No access is granted to the placeholder ids: the site's rule comes from vantor doctor.
  EXPECT_FALSE(fs::exists(root + "/lib/udev"));
  // The helpers are no commands of their own.
  for (const char* helper : {"bin/vantor-gui", "bin/vantor-image"}) EXPECT_FALSE(fs::exists(root + "/" + helper));
  // The programs find lib/vantor (beside bin/, or their own folder), and nothing of the build.
  for (const auto& [program, runpath] : std::vector<std::pair<std::string, std::string>>{
           {"bin/vantor", "$ORIGIN/../lib/vantor"},
           {"bin/q8nv-sim", ""},  // it loads nothing of ours
           {"lib/vantor/vantor-gui", "$ORIGIN"},
           {"lib/vantor/vantor-image", "$ORIGIN"}}) {
    EXPECT_EQ(runpathOf(root + "/" + program), runpath) << program;
  }
  for (const char* library : {"libtavo100.so", "librz8usb.so"}) {
    EXPECT_EQ(runpathOf(root + "/lib/vantor/" + library).find(VANTOR_BUILD_DIR), std::string::npos) << library;
  }
  const std::string desktop = readText(root + "/" + desktopEntry);
  EXPECT_NE(desktop.find("\nExec=vantor\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=vantor\n"), std::string::npos);
  // desktop-file-validate says nothing, not even a hint (more than one main category).
  if (runProgram("command -v desktop-file-validate", work_.path().string()).status == 0) {
    const ProgramRun check = runProgram("desktop-file-validate " + root + "/" + desktopEntry, work_.path().string());
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out + check.err, "");
  }
}

// Software centres list the program from its AppStream metainfo, named by the application's id
// as the desktop entry is. appstreamcli has nothing to say of it, not even a pedantic hint, nor of
// the installed tree (which it checks for the desktop entry the metainfo launches), and the
// release it names is this version.
TEST_F(Installed, AppStreamFindsNothingToSayOfTheMetainfoAndItsDesktopEntry) {
  if (runProgram("command -v appstreamcli", work_.path().string()).status != 0) {
    GTEST_SKIP() << "appstreamcli (package appstream) is not installed";
  }
  const std::string root = prefix_->path().string();
  const std::string metainfo = root + "/share/metainfo/" + VANTOR_APP_ID + ".metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  for (const std::string& command : {"appstreamcli validate --no-net --pedantic " + metainfo,
                                     "appstreamcli validate-tree --no-net --pedantic " + root}) {
    const ProgramRun check = runProgram(command, work_.path().string());
    std::cout << command << ":\n" << check.out << check.err;
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    std::istringstream lines(check.out + check.err);
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find_first_not_of(' ');
      EXPECT_FALSE(at != std::string::npos && line.size() > at + 2 && line[at + 1] == ':' &&
                   std::string("EWIP").find(line[at]) != std::string::npos)
          << command << ": " << line;
    }
  }
  const std::string text = readText(metainfo);
  EXPECT_NE(text.find(std::string("<launchable type=\"desktop-id\">") + VANTOR_APP_ID + ".desktop</launchable>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string("<release version=\"") + VANTOR_VERSION + "\""), std::string::npos) << text;
}

// Every ELF file installed is hardened: position-independent, relocations read-only and bound
// at start, stack protector and checked string functions where the code has anything to check,
// as readelf shows it and as Debian's hardening-check (package devscripts) judges it.
TEST_F(Installed, ProgramsAndLibrariesAreHardened) {
  const std::string root = prefix_->path().string();
  std::vector<std::string> elves;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    if (in.gcount() == 4 && std::string(magic, 4) == "\x7f" "ELF") elves.push_back(e.path().string());
  }
  ASSERT_EQ(elves.size(), 6u) << "vantor, q8nv-sim, vantor-gui, vantor-image and the two libraries";
  const bool hardeningCheck = runProgram("command -v hardening-check", work_.path().string()).status == 0;
  // Control-flow protection marks a program only when every object linked into it is marked;
  // where the C library's own start files are not (Debian 12), no program can be, whatever its
  // own code was built with, and that one check is left out.
  const ProgramRun startFile = runProgram("readelf -n $(c++ -print-file-name=crti.o)", work_.path().string());
  const std::string checkOptions = startFile.out.find("IBT") == std::string::npos ? " --nocfprotection" : "";
  for (const std::string& path : elves) {
    SCOPED_TRACE(path);
    const std::string header = runProgram("readelf -hlW " + path, work_.path().string()).out;
    EXPECT_NE(header.find("DYN ("), std::string::npos) << "no position-independent file";
    EXPECT_NE(header.find("GNU_RELRO"), std::string::npos);
    const std::string dynamic = runProgram("readelf -dW " + path, work_.path().string()).out;
    EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << "binds lazily:\n" << dynamic;
    const std::string symbols = runProgram("readelf --dyn-syms -W " + path, work_.path().string()).out;
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos) << "no stack protector";
    EXPECT_NE(symbols.find("_chk@"), std::string::npos) << "calls no checked function";
    if (hardeningCheck) {
      const ProgramRun verdict = runProgram("hardening-check" + checkOptions + " " + path, work_.path().string());
      EXPECT_EQ(verdict.status, 0) << verdict.out << verdict.err;
    }
  }
  if (!hardeningCheck) GTEST_SKIP() << "hardening-check (devscripts) is not installed; readelf's view was checked";
}

// The build's flags: a _FORTIFY_SOURCE level the flags set is kept (a distribution's 3 is not
// lowered to 2), stack clash and control-flow protection are added where the compiler has them,
// and with BUILD_TESTING off neither GoogleTest nor Google Benchmark is looked for.
TEST(BuildConfiguration, KeepsTheFlagsFortifyLevelAndNeedsNoTestLibrariesWithoutTesting) {
  TempDir build;
  const ProgramRun configure = runProgram(
      std::string(VANTOR_CMAKE) + " -S " + VANTOR_SOURCE_DIR + " -B " + build.path().string() +
          " -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF"
          " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
          " '-DCMAKE_CXX_FLAGS=-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3' '-DCMAKE_C_FLAGS=-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3'",
      build.path().string());
  ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
  const std::string commands = readText(build.file("compile_commands.json"));
  ASSERT_NE(commands.find("cli/main.cpp"), std::string::npos);
  EXPECT_EQ(commands.find("_FORTIFY_SOURCE=2"), std::string::npos) << "the flags' level 3 was lowered";
  EXPECT_NE(commands.find("-D_FORTIFY_SOURCE=3"), std::string::npos);
  for (const char* flag : {"-fstack-clash-protection", "-fstack-protector-strong"}) {
    EXPECT_NE(commands.find(flag), std::string::npos) << flag;
  }
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_NE(commands.find("-fcf-protection"), std::string::npos);
#endif
  EXPECT_EQ(commands.find("/tests/"), std::string::npos) << "tests are configured with BUILD_TESTING off";
}

// The private folder and the settings folder follow libdir and sysconfdir as they are configured,
// also when a build folder is configured again with others, and the example of the device id
// configuration names the file the build reads; the files hold neither build folder (each is
// mapped to "."), and the packages' maintainer is the project's, whoever configures.
TEST(BuildConfiguration, FoldersFollowLibdirAndSysconfdirAndTheMaintainerIsTheProjects) {
  TempDir build, home;
  writeText(home.file("gitconfig"), "[user]\n\tname = Some Builder\n\temail = builder@builders.example.net\n");
  const std::string configure = "GIT_CONFIG_GLOBAL=" + home.file("gitconfig") + " " + VANTOR_CMAKE + " -S " +
                                VANTOR_SOURCE_DIR + " -B " + build.path().string() +
                                " -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF"
                                " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON ";
  const struct {
    const char* options;
    const char* privateDir;   // VANTOR_INSTALL_LIBDIR
    const char* devicesConf;  // VANTOR_DEVICES_CONF
  } runs[] = {
      // Absolute: taken as it is.
      {"-DCMAKE_INSTALL_LIBDIR=lib64 -DCMAKE_INSTALL_SYSCONFDIR=/opt/site/etc", "lib64/vantor",
       "/opt/site/etc/vantor/devices.conf"},
      // The same folder again with others: a relative sysconfdir is under the prefix.
      {"-DCMAKE_INSTALL_LIBDIR=lib32 -DCMAKE_INSTALL_SYSCONFDIR=etc -DCMAKE_INSTALL_PREFIX=/srv/tools", "lib32/vantor",
       "/srv/tools/etc/vantor/devices.conf"},
      {"-DCMAKE_INSTALL_PREFIX=/srv/other", "lib32/vantor", "/srv/other/etc/vantor/devices.conf"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.options);
    const ProgramRun r = runProgram(configure + run.options, build.path().string());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string commands = readText(build.file("compile_commands.json"));
    std::erase(commands, '\\');  // the quotes' escapes, for the shell and in JSON
    EXPECT_NE(commands.find(std::string("-DVANTOR_INSTALL_LIBDIR=\"") + run.privateDir + "\" "), std::string::npos);
    EXPECT_NE(commands.find(std::string("-DVANTOR_DEVICES_CONF=\"") + run.devicesConf + "\" "), std::string::npos);
    const std::string rules = readText(build.file("packaging/cmake_install.cmake"));
    EXPECT_NE(rules.find(std::string("${CMAKE_INSTALL_PREFIX}/") + run.privateDir + "\""), std::string::npos);
    const std::string example = readText(build.file("packaging/doc/devices.conf.example"));
    EXPECT_NE(example.find(std::string("Copy this file to\n# ") + run.devicesConf + " "), std::string::npos) << example;
    for (const std::string& dir : {std::string(VANTOR_SOURCE_DIR), build.path().string()}) {
      EXPECT_NE(commands.find("-ffile-prefix-map=" + dir + "=."), std::string::npos) << dir;
    }
    const std::string cpack = readText(build.file("CPackConfig.cmake"));
    EXPECT_NE(cpack.find(std::string("set(CPACK_PACKAGE_CONTACT \"") + VANTOR_PROJECT_MAINTAINER + "\")"),
              std::string::npos);
    EXPECT_EQ(cpack.find("Some Builder"), std::string::npos);
    EXPECT_NE(readText(build.file("packaging/doc/changelog")).find(std::string(" -- ") + VANTOR_PROJECT_MAINTAINER + "  "),
              std::string::npos);
  }
}

TEST_F(Installed, VersionCodecAndDoctorFindTheInstalledLibraries) {
  ProgramRun r = vantor("--version");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("vantor ") + VANTOR_VERSION + "\n");

  // A second of a 16-bit mono tone as a WAV file, through the installed codec and back.
  const std::uint32_t samples = 8000;
  writeBytes(work_ / "tone.wav", squareWaveWav(samples));
  r = vantor("codec encode -4 tone.wav tone.enc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(work_ / "tone.enc"), samples / 2);
  r = vantor("codec decode -4 tone.enc tone.raw");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(work_ / "tone.raw"), samples * 2);

  r = vantor("doctor");
  EXPECT_NE(r.out.find("Codec library: libtavo100.so loads (" + prefix_->path().string() + "/bin/../lib/vantor/libtavo100.so)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("USB transfer library: librz8usb.so loads (" + prefix_->path().string() + "/bin/../lib/vantor/"),
            std::string::npos)
      << r.out;
}

// vantor runs its helpers from lib/vantor, and the panels' helper finds the simulator in bin/.
TEST_F(Installed, HelpersRunFromThePrivateFolder) {
  writeBytes(work_ / "red.bmp", redBmp(3, 2));
  ProgramRun r = vantor("image red.bmp");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_regular_file(work_ / "Image.hdr"));

  // Run by hand, the image helper answers --help as `vantor image --help` does.
  const ProgramRun help = vantor("image --help");
  ASSERT_EQ(help.status, 0);
  r = runProgram(cleanEnvironment(work_.path().string()) + " " + prefix_->path().string() + "/lib/vantor/vantor-image --help", work_.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, help.out);

  // `vantor --simulate`: vantor-gui finds q8nv-sim in bin/ and starts it in a folder of its own
  // under TMPDIR.
  const std::string tmp = work_ / "tmp";
  fs::create_directory(tmp);
  const std::string command = cleanEnvironment(work_.path().string(), {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + tmp}) + " " +
                              bin("vantor") + " --simulate 2>" + work_ / "gui.err";
  const pid_t gui = ::fork();
  if (gui == 0) {
    ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(gui, 0);
  const auto simulatorReady = [&] {
    for (const auto& e : fs::directory_iterator(tmp)) {
      if (fs::exists(e.path() / "ready")) return true;
    }
    return false;
  };
  bool ready = false;
  int status = 0;
  bool ended = false;
  for (int wait = 0; wait < 1500 && !ready && !ended; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready = simulatorReady();
    ended = ::waitpid(gui, &status, WNOHANG) == gui;
  }
  if (!ended) {
    ::kill(gui, SIGTERM);
    ::waitpid(gui, &status, 0);
  }
  EXPECT_TRUE(ready) << readText(work_ / "gui.err");
}

// The desktop ties the panels' window to its desktop entry by the window's class: the entry's
// StartupWMClass is the WM_CLASS the window gets on an X display (Xvfb, as xprop reads it).
TEST_F(Installed, TheDesktopEntryNamesTheWindowsClass) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
    if (runProgram(std::string("command -v ") + tool, work_.path().string()).status != 0) {
      GTEST_SKIP() << tool << " is not installed (packages xvfb, xdotool, x11-utils)";
    }
  }
  const std::string desktop = readText(prefix_->path().string() + "/share/applications/" + VANTOR_APP_ID + ".desktop");
  const auto key = desktop.find("\nStartupWMClass=");
  ASSERT_NE(key, std::string::npos) << desktop;
  const std::string startupClass = desktop.substr(key + 16, desktop.find('\n', key + 1) - key - 16);

  // A display of its own (Xvfb picks a free number), the panels on it, and the window's class.
  const std::string dir = work_.path().string();
  writeText(work_ / "x.sh", "Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>display 2>xvfb.err &\n"
                            "xvfb=$!\n"
                            "gui=\n"
                            "trap 'kill $gui $xvfb 2>/dev/null; wait' EXIT\n"
                            "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
                            "export DISPLAY=:$(cat display)\n" +
                                cleanEnvironment(dir, {"DISPLAY=$DISPLAY"}) + " " + bin("vantor") +
                                " 2>gui.err &\n"
                                "gui=$!\n"
                                "window=$(timeout 60 xdotool search --sync --classname '^vantor-gui$' | head -n 1)\n"
                                "xprop -id \"$window\" WM_CLASS\n");
  const ProgramRun x = runProgram("cd " + dir + " && sh x.sh", dir);
  // WM_CLASS(STRING) = "vantor-gui", "Vantor"
  EXPECT_NE(x.out.find("WM_CLASS(STRING) = \"vantor-gui\", \"" + startupClass + "\"\n"), std::string::npos)
      << x.out << x.err << readText(work_ / "gui.err") << readText(work_ / "xvfb.err");
}

// One manual page for vantor, one for each command `vantor --help` lists and one for q8nv-sim.
// Each renders without a complaint and says, word for word and in order, what its program's
// --help says now, its exit statuses in a section of their own.
TEST_F(Installed, ManualPagesSayWhatTheHelpSays) {
  const std::string man1 = prefix_->path().string() + "/share/man/man1/";
  const ProgramRun overview = vantor("--help");
  ASSERT_EQ(overview.status, 0);
  std::vector<std::pair<std::string, std::string>> pages = {{"vantor", "--help"}};  // page, arguments
  for (const std::string& command : vantorCommands(overview.out)) pages.emplace_back("vantor-" + command, command + " --help");
  ASSERT_GE(pages.size(), 8u);
  pages.emplace_back("q8nv-sim", "");

  // A section's heading ("Exit status:") is the page's upper-case one ("EXIT STATUS").
  const auto words = [](const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (w.size() > 1 && w.back() == ':') w.pop_back();
      all.push_back(w);
    }
    return all;
  };
  for (const auto& [page, arguments] : pages) {
    const std::string file = man1 + page + ".1.gz";
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    const ProgramRun check = runProgram("zcat " + file + " | groff -man -ww -Tutf8 -z", work_.path().string());
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.err, "") << page;
    // One long line per paragraph, so that nothing is hyphenated.
    const ProgramRun shown =
        runProgram("zcat " + file + " | groff -man -Tascii -rLL=2000n -P-cbou", work_.path().string());
    ASSERT_EQ(shown.status, 0) << shown.err;
    const ProgramRun help = page == "q8nv-sim"
                                ? runProgram(cleanEnvironment(work_.path().string()) + " " + bin("q8nv-sim") + " --help", work_.path().string())
                                : vantor(arguments);
    ASSERT_EQ(help.status, 0) << page;
    const std::vector<std::string> said = words(help.out);
    const std::vector<std::string> written = words(shown.out);
    EXPECT_NE(shown.out.find("\nEXIT STATUS\n"), std::string::npos) << page << ":\n" << shown.out;
    std::size_t at = 0;
    for (std::size_t i = 1; i < said.size(); ++i) {  // said[0] is "usage:"
      while (at < written.size() && written[at] != said[i]) ++at;
      ASSERT_LT(at, written.size()) << page << ": the page lacks \"" << said[i] << "\" (word " << i
                                    << " of the help) in its place:\n" << shown.out;
      ++at;
    }
  }
}

TEST_F(Installed, DownloadsIntoTheInstalledSimulator) {
  std::vector<std::uint8_t> image(3000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::ofstream(work_ / "fw.bin", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 3000);
  ProgramRun r = vantor("hdrgen -N fw.bin --address 0x4000");
  ASSERT_EQ(r.status, 0) << r.err;

  InstalledSimulator sim(bin("q8nv-sim"), work_ / "sim");
  const std::vector<std::string> env = {"RZ8USB_BACKEND=sim", "Q8NV_SIM_DIR=" + sim.dir()};
  r = vantor("download --fw fw.hdr", env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("-> start address: 0x00004000"), std::string::npos) << r.out;

  // The device's e-flash holds the image at the address (the payload is padded to 3008 bytes),
  // once the simulator has journalled the transfer.
  for (int wait = 0; wait < 500 && readText(sim.dir() + "/journal.log").find("kind=download") == std::string::npos;
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream flash(sim.dir() + "/flash/eflash.bin", std::ios::binary);
  flash.seekg(0x4000);
  std::vector<char> stored(3008);
  flash.read(stored.data(), 3008);
  ASSERT_EQ(flash.gcount(), 3008);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), reinterpret_cast<const std::uint8_t*>(stored.data())));
  EXPECT_NE(readText(sim.dir() + "/journal.log").find("kind=download"), std::string::npos);

  r = vantor("doctor", env);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
}  // namespace vantor::test
