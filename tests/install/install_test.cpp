// cmake --install into a temporary prefix, then the installed programs run as a user runs them:
// a clean environment, no build folder on PATH or on any library path, the libraries found
// through the programs' own RUNPATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/install/installed_tree.h"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempFolder;
    const ProgramRun run = runProgram(std::string(VANTOR_CMAKE) + " --install " + VANTOR_BUILD_DIR + " --prefix " +
                                          prefix_->path(),
                                      prefix_->path());
    installStatus_ = run.status;
    installLog_ = run.out + run.err;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(installStatus_, 0) << installLog_; }

  static std::string bin(const std::string& name) { return prefix_->path() + "/bin/" + name; }
  // Runs an installed vantor in a clean environment from the scratch folder.
  ProgramRun vantor(const std::string& arguments, const std::vector<std::string>& env = {}) {
    return runProgram("cd " + work_.path() + " && " + cleanEnvironment(work_.path(), env) + " " + bin("vantor") + " " +
                          arguments,
                      work_.path());
  }

  static TempFolder* prefix_;
  static int installStatus_;
  static std::string installLog_;
  TempFolder work_;
};
TempFolder* Installed::prefix_ = nullptr;
int Installed::installStatus_ = -1;
std::string Installed::installLog_;

TEST_F(Installed, LaysOutProgramsLibrariesAndDesktopFiles) {
  const std::string root = prefix_->path();
  for (const char* file : {"bin/vantor", "bin/q8nv-sim", "bin/vantor-gui", "bin/vantor-image",
                           "lib/vantor/libtavo100.so", "lib/vantor/librz8usb.so", "lib/udev/rules.d/70-q8nv.rules",
                           "share/applications/vantor.desktop", "share/icons/hicolor/scalable/apps/vantor.svg"}) {
    EXPECT_TRUE(fs::is_regular_file(root + "/" + file)) << file;
  }
  // The programs find lib/vantor beside their own folder, and nothing of the build.
  for (const char* program : {"vantor", "q8nv-sim", "vantor-gui", "vantor-image"}) {
    EXPECT_EQ(runpathOf(bin(program)), "$ORIGIN/../lib/vantor") << program;
  }
  for (const char* library : {"libtavo100.so", "librz8usb.so"}) {
    EXPECT_EQ(runpathOf(root + "/lib/vantor/" + library).find(VANTOR_BUILD_DIR), std::string::npos) << library;
  }
  const std::string desktop = readText(root + "/share/applications/vantor.desktop");
  EXPECT_NE(desktop.find("\nExec=vantor\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=vantor\n"), std::string::npos);
}

TEST_F(Installed, VersionCodecAndDoctorFindTheInstalledLibraries) {
  ProgramRun r = vantor("--version");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("vantor ") + VANTOR_VERSION + "\n");

  // A second of a 16-bit mono tone as a WAV file, through the installed codec and back.
  std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                   1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
  const std::uint32_t samples = 8000;
  for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>((samples * 2) >> (8 * i)));
  for (std::uint32_t i = 0; i < samples; ++i) {
    const auto s = static_cast<std::int16_t>((i % 20 < 10 ? 1 : -1) * 8000);
    wav.push_back(static_cast<std::uint8_t>(s));
    wav.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  std::ofstream(work_ / "tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                           static_cast<std::streamsize>(wav.size()));
  r = vantor("codec encode -4 tone.wav tone.enc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(work_ / "tone.enc"), samples / 2);
  r = vantor("codec decode -4 tone.enc tone.raw");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(work_ / "tone.raw"), samples * 2);

  r = vantor("doctor");
  EXPECT_NE(r.out.find("Codec library: libtavo100.so loads (" + prefix_->path() + "/bin/../lib/vantor/libtavo100.so)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("USB transfer library: librz8usb.so loads (" + prefix_->path() + "/bin/../lib/vantor/"),
            std::string::npos)
      << r.out;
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
