// vantor doctor as a program: the udev rule it prints and installs for the configured ids, and
// a diagnosis against a running and an unplugged simulator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "doctor/doctor.h"
#include "doctor/udev_rule.h"
#include "tests/install/run_program.h"
#include "tests/support/sim_process.h"

namespace vantor::doctor {
namespace {

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

// The rule is made from the ids the site configured: the file's line, RZ8USB_DEVICE over it.
TEST(DoctorCommand, RuleIsMadeFromTheConfiguredIds) {
  test::TempDir scratch;
  const std::string conf = scratch.file("devices.conf");
  test::writeText(conf, "# our devices\ndevice = 1d6b:0104\n");
  const std::string withFile = "env -u RZ8USB_DEVICE RZ8USB_CONFIG=" + conf + " ";
  test::ProgramRun run = test::runProgram(withFile + kVantor + " doctor --udev-rule", scratch.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, udevRule({0x1d6b, 0x0104}));
  run = test::runProgram(withFile + "RZ8USB_DEVICE=0483:5740 " + kVantor + " doctor --udev-rule", scratch.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, udevRule({0x0483, 0x5740}));
  run = test::runProgram(withFile + "RZ8USB_DEVICE=nonsense " + kVantor + " doctor --udev-rule", scratch.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("RZ8USB_DEVICE \"nonsense\" is not VID:PID"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // The report says where the ids come from.
  run = test::runProgram(withFile + "RZ8USB_BACKEND=usb " + kVantor + " doctor", scratch.path().string());
  EXPECT_NE(run.out.find("Device ids: 1d6b:0104 (" + conf + ")"), std::string::npos) << run.out;
  EXPECT_EQ(test::runProgram(kVantor + " doctor --udev-rul", scratch.path().string()).status, 2);
}

// A configuration file that is a FIFO or /dev/zero holds none of the commands that read it: each
// ends (a hang is killed by the guard and fails), devices and download refuse it naming the file
// and the reason, and doctor says why the ids are the placeholder, naming the file.
TEST(DoctorCommand, AConfigurationFileThatIsNoRegularFileHoldsNoCommandAndDoctorSaysWhy) {
  test::TempDir scratch;
  const std::string fifo = scratch.file("devices.conf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string file;
    const char* reason;
  } configs[] = {{fifo, "it is a named pipe (FIFO), not a regular file"},
                 {"/dev/zero", "it is a device, not a regular file"}};
  for (const auto& config : configs) {
    SCOPED_TRACE(config.file);
    const std::string env = "timeout -s KILL 60 env -u RZ8USB_DEVICE RZ8USB_BACKEND=usb RZ8USB_CONFIG=" + config.file + " ";
    for (const char* command : {"devices", "download --fw fw.hdr"}) {
      const test::ProgramRun run = test::runProgram(env + kVantor + " " + command, scratch.path().string());
      EXPECT_NE(run.status, -1) << command << " was killed: it waited on the file";
      EXPECT_NE(run.status, 137) << command << " was killed: it waited on the file";
      // Refused by name, not served with the placeholder ids.
      EXPECT_EQ(run.status, 1) << command;
      EXPECT_NE(run.err.find("the configuration file " + config.file + " cannot be read: " + config.reason),
                std::string::npos)
          << command << ": " << run.err;
    }
    const test::ProgramRun run = test::runProgram(env + kVantor + " doctor", scratch.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Device ids: the configuration file " + config.file + " cannot be read: " + config.reason +
                           "; ffff:0001 is used"),
              std::string::npos)
        << run.out;
  }
}

// --install-udev-rule writes the rule for the configured ids, whole or not at all, and grants
// nothing to the placeholder ids.
TEST(DoctorCommand, InstallsTheRuleForTheConfiguredIdsAndNoneForThePlaceholder) {
  test::TempDir scratch;
  const std::string conf = scratch.file("devices.conf");
  test::writeText(conf, "device = 1d6b:0104\n");
  const std::string rule = scratch.file("rules.d/70-q8nv.rules");
  std::filesystem::create_directory(scratch.path() / "rules.d");
  test::writeText(rule, "# an older rule\n");
  const std::string env = "env -u RZ8USB_DEVICE RZ8USB_CONFIG=";

  test::ProgramRun run =
      test::runProgram(env + conf + " " + kVantor + " doctor --install-udev-rule=" + rule, scratch.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::readText(rule), udevRule({0x1d6b, 0x0104}));
  EXPECT_NE(run.out.find("Wrote " + rule + " for the device 1d6b:0104"), std::string::npos) << run.out;
  EXPECT_EQ(std::vector<std::string>{"70-q8nv.rules"}, test::entriesOf(scratch.path() / "rules.d"));

  const std::string placeholder = scratch.file("placeholder.rules");
  run = test::runProgram(env + scratch.file("none.conf") + " " + kVantor + " doctor --install-udev-rule=" + placeholder,
                         scratch.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the device ids are the placeholder ffff:0001"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(placeholder));

  run = test::runProgram(env + conf + " " + kVantor + " doctor --install-udev-rule=" + scratch.file("missing/70-q8nv.rules"),
                         scratch.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(scratch.file("missing/70-q8nv.rules")), std::string::npos) << run.err;
  EXPECT_EQ(test::runProgram(kVantor + " doctor --udev-rule --install-udev-rule", scratch.path().string()).status, 2);
}

TEST(DoctorCommand, DiagnosesTheSimulatorPresentAndUnplugged) {
  test::TempDir scratch;
  test::SimProcess sim;  // points RZ8USB_BACKEND and Q8NV_SIM_DIR of this process at it
  test::ProgramRun run = test::runProgram(kVantor + " doctor", scratch.path().string());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Device sim-1: present: the simulator in " + sim.dir()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Codec library: libtavo100.so loads"), std::string::npos) << run.out;

  sim.absent();
  run = test::runProgram(kVantor + " doctor", scratch.path().string());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Device: absent"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vantor::doctor
