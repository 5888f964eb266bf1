// vantor doctor as a program: the rule it prints against the one the package installs, and a
// diagnosis against a running and an unplugged simulator.
#include <gtest/gtest.h>

#include "doctor/doctor.h"
#include "doctor/udev_rule.h"
#include "tests/install/run_program.h"
#include "tests/support/sim_process.h"

namespace vantor::doctor {
namespace {

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

TEST(DoctorCommand, PackagedRuleIsTheRuleForTheDefaultIds) {
  test::TempDir scratch;
  const test::ProgramRun run = test::runProgram("env -u RZ8USB_DEVICE " + kVantor + " doctor --udev-rule", scratch.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, udevRule(kDefaultIds));
  EXPECT_EQ(run.out, test::readText(std::string(VANTOR_SOURCE_DIR) + "/packaging/" + kRuleFileName));
}

TEST(DoctorCommand, RuleFollowsRz8usbDevice) {
  test::TempDir scratch;
  test::ProgramRun run = test::runProgram("RZ8USB_DEVICE=1d6b:0104 " + kVantor + " doctor --udev-rule", scratch.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, udevRule({0x1d6b, 0x0104}));
  run = test::runProgram("RZ8USB_DEVICE=nonsense " + kVantor + " doctor --udev-rule", scratch.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("RZ8USB_DEVICE \"nonsense\" is not VID:PID"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(test::runProgram(kVantor + " doctor --udev-rul", scratch.path().string()).status, 2);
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
