// What every command keeps to: -h and --help, -V and --version, --quiet and --verbose, usage
// errors with status 2, inputs that are not regular files refused by name without waiting, and
// a failed write to standard output turned into a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "download/slot_table.h"
#include "tests/install/installed_tree.h"
#include "tests/install/run_program.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

std::vector<std::string> allCommands(const std::string& scratch) {
  return vantorCommands(runProgram(kVantor + " --help", scratch).out);
}

TEST(CliContract, EveryCommandAnswersHelpBothWaysAndRefusesAnUnknownOptionWithStatus2) {
  TempDir scratch;
  const auto commands = allCommands(scratch.path().string());
  ASSERT_GE(commands.size(), 9u);
  for (const std::string& name : commands) {
    SCOPED_TRACE(name);
    const ProgramRun longHelp = runProgram(kVantor + " " + name + " --help", scratch.path().string());
    const ProgramRun shortHelp = runProgram(kVantor + " " + name + " -h", scratch.path().string());
    EXPECT_EQ(longHelp.status, 0);
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, longHelp.out);
    EXPECT_THAT(longHelp.out, HasSubstr("usage: vantor " + name));
    const ProgramRun wrong = runProgram(kVantor + " " + name + " --no-such-option", scratch.path().string());
    EXPECT_EQ(wrong.status, 2) << wrong.err;
  }
}

// The commands that take download files name every slot of the slot table, in its order: in the
// synopsis, written by hand ("[--fw F] [--db F] ..."), and in the option lines made from the
// table ("--fw F  the F/W slot"). A slot added to the table or renamed there shows where it is
// still missing.
TEST(CliContract, TheCommandsThatTakeDownloadFilesNameEverySlotOfTheTable) {
  TempDir scratch;
  const struct {
    const char* command;
    const char* helpPrefix;  // before "the F/W slot"
  } commands[] = {{"download", ""}, {"station", ""}, {"bundle", "create: "}};
  for (const auto& c : commands) {
    const ProgramRun run = runProgram(kVantor + " " + c.command + " --help", scratch.path().string());
    ASSERT_EQ(run.status, 0) << c.command;
    const std::string synopsis = run.out.substr(0, run.out.find('\n'));
    std::size_t after = 0;
    for (const download::SlotIdentity& slot : download::kSlots) {
      SCOPED_TRACE(std::string(c.command) + " " + slot.option);
      const std::size_t at = synopsis.find("[" + std::string(slot.option) + " F");
      ASSERT_NE(at, std::string::npos) << synopsis;
      EXPECT_GE(at, after) << "the synopsis names the slots in another order: " << synopsis;
      after = at;
      const std::string term = "  " + std::string(slot.option) + " F ";
      const std::string help = std::string(c.helpPrefix) + "the " + slot.label + " slot";
      bool listed = false;
      std::istringstream lines(run.out);
      for (std::string line; std::getline(lines, line);) {
        listed = listed || (line.rfind(term, 0) == 0 && line.size() >= help.size() &&
                            line.compare(line.size() - help.size(), help.size(), help) == 0);
      }
      EXPECT_TRUE(listed) << run.out;
    }
  }
}

// -V and --version everywhere (q8nv-sim and the image helper too), `vantor help COMMAND` as
// `vantor COMMAND --help`, every help naming its exit statuses, and --quiet and --verbose taken
// by every command as options of its own.
TEST(CliContract, EveryCommandAnswersVersionHelpByNameAndTakesQuietAndVerbose) {
  TempDir scratch;
  const std::string dir = scratch.path().string();
  const std::string version = std::string("vantor ") + VANTOR_VERSION + "\n";
  for (const std::string& flag : {"-V", "--version"}) {
    EXPECT_EQ(runProgram(kVantor + " " + flag, dir).out, version);
    EXPECT_EQ(runProgram(std::string(VANTOR_BIN_DIR) + "/vantor-image " + flag, dir).out, version);
    const ProgramRun sim = runProgram(std::string(VANTOR_BIN_DIR) + "/q8nv-sim " + flag, dir);
    EXPECT_EQ(sim.status, 0);
    EXPECT_EQ(sim.out, std::string("q8nv-sim ") + VANTOR_VERSION + "\n");
  }
  EXPECT_EQ(runProgram(kVantor + " help", dir).out, runProgram(kVantor + " --help", dir).out);
  EXPECT_EQ(runProgram(kVantor + " help nosuch", dir).status, 2);

  const auto commands = allCommands(dir);
  for (const std::string& name : commands) {
    SCOPED_TRACE(name);
    for (const std::string& flag : {"-V", "--version"}) {
      const ProgramRun run = runProgram(kVantor + " " + name + " " + flag, dir);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, version);
    }
    const ProgramRun help = runProgram(kVantor + " " + name + " --help", dir);
    const ProgramRun byName = runProgram(kVantor + " help " + name, dir);
    EXPECT_EQ(byName.status, 0);
    EXPECT_EQ(byName.out, help.out);
    EXPECT_THAT(help.out, HasSubstr("\nExit status:\n  0  "));
    EXPECT_THAT(help.out, HasSubstr("\n  1  "));
    EXPECT_THAT(help.out, HasSubstr("\n  2  a usage error"));
    for (const std::string& option : {"--quiet", "--verbose"}) {
      EXPECT_THAT(help.out, HasSubstr("\n  " + option + " "));
      const ProgramRun wrong = runProgram(kVantor + " " + name + " " + option + " --no-such-option", dir);
      EXPECT_EQ(wrong.status, 2);
      EXPECT_THAT(wrong.err, HasSubstr("--no-such-option"));
      EXPECT_THAT(wrong.err, ::testing::Not(HasSubstr("unknown option " + option)));
    }
  }
}

// --quiet: no report or results on standard output, the warnings and failures on standard
// error still. --verbose: the USB library's diagnostics, which are otherwise kept back.
TEST(CliContract, QuietKeepsOnlyWarningsAndFailuresVerboseShowsTheUsbLibrarysDiagnostics) {
  TempDir scratch;
  const std::string dir = scratch.path().string();
  writeBytes(scratch.file("fw.raw"), Bytes(100, 0x33));
  ProgramRun run = runProgram("cd " + dir + " && " + kVantor + " hdrgen -N fw.raw --quiet --address 0x10", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Bytes written = readBytes(scratch.file("fw.hdr"));
  ASSERT_GT(written.size(), 1024u);
  EXPECT_EQ(written[3], 0x10);  // the start address taken
  // A refused address is said under --quiet too.
  run = runProgram("cd " + dir + " && " + kVantor + " hdrgen -N fw.raw --quiet --address 0x10O0", dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("\"0x10O0\" has \"O0\" after its hexadecimal digits"));
  run = runProgram("cd " + dir + " && " + kVantor + " hdrgen -N missing.raw --quiet", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("missing.raw"));
  run = runProgram("cd " + dir + " && " + kVantor + " inspect fw.hdr --quiet", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  // No simulator answers in the folder: the download fails either way; the library says why
  // only when asked.
  const std::string download = "cd " + dir + " && env -u RZ8USB_DEBUG RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + dir + " " +
                               kVantor + " download --fw fw.hdr";
  run = runProgram(download, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("librz8usb: ")));
  run = runProgram(download + " --verbose", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("librz8usb: "));
}

TEST(CliContract, InputsThatAreNoRegularFilesAreRefusedByNameWithoutWaiting) {
  TempDir scratch;
  const std::string fifo = scratch.path().string() + "/pipe.hdr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = scratch.path().string() + "/folder.hdr";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& input : {fifo, folder, std::string("/dev/zero")}) {
    for (const std::string& command : {"inspect " + input, "codec encode " + input + " " + scratch.path().string() + "/out.enc",
                                       "download --fw " + input}) {
      SCOPED_TRACE(command);
      const auto start = std::chrono::steady_clock::now();
      const ProgramRun run = runProgram("RZ8USB_BACKEND=none timeout 20 " + kVantor + " " + command, scratch.path().string());
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "guard: it waited";
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_THAT(run.err, HasSubstr(input));
    }
  }
}

TEST(CliContract, AFailedWriteToStandardOutputFailsTheCommand) {
  TempDir scratch;
  // A 2 x 2 BMP (24 bits, bottom-up rows padded to 4 bytes): `vantor image` prints the paths it
  // wrote, from the program it runs the job in.
  Bytes bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  bmp.resize(54, 0);
  for (int row = 0; row < 2; ++row) bmp.insert(bmp.end(), {0, 0, 255, 0, 255, 0, 0, 0});
  writeBytes(scratch.file("p.bmp"), bmp);
  for (const std::string& command : {std::string("--help"), std::string("doctor --udev-rule"), std::string("hdrgen --help"),
                                     "inspect " + std::string(VANTOR_SOURCE_DIR) + "/README.md",
                                     "image --output " + scratch.file("p.hdr") + " " + scratch.file("p.bmp")}) {
    SCOPED_TRACE(command);
    const ProgramRun run = runProgram(kVantor + " " + command + " >/dev/full", scratch.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot write standard output: No space left on device"));
  }
}

}  // namespace
}  // namespace vantor::test
