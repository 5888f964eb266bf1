// The production line: listing and choosing among several devices, the refusal to pick one at
// random, the station loop with its per-device log, downloads to every device at once, and the
// console on the command line. Devices are simulators: through the library's sim backend (each
// folder of Q8NV_SIM_DIR a device) and through the libusb stand-in with several devices on its
// bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/download/fakes.h"
#include "tests/download/production_bench.h"
#include "tests/install/run_program.h"
#include "tests/serial/socat_pair.h"
#include "tests/support/sim_process.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

TEST(ProductionLine, DevicesAreListedWithPathSerialAccessAndBackend) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 3);
    // Device 1 is absent, so only devices 0 and 2 may appear in the table.
    bench.sims[1]->absent();  // unplugged: not listed
    TempDir dir;
    const ProgramRun table = runProgram(bench.vantor("devices"), dir.path());
    ASSERT_EQ(table.status, 0) << table.err;
    const char* backend = road == Bench::Road::Sim ? "sim" : "usb";
    EXPECT_THAT(table.out, HasSubstr(bench.paths[0] + " "));
    // The vendor:product pair is followed by two spaces and then the serial.
    EXPECT_THAT(table.out, HasSubstr("ffff:0001  Q8SN1"));
    EXPECT_THAT(table.out, HasSubstr(bench.paths[2]));
    EXPECT_THAT(table.out, HasSubstr("Q8SN3"));
    EXPECT_THAT(table.out, Not(HasSubstr("Q8SN2")));
    // The access column "yes" is followed by padding and then the backend's name.
    EXPECT_THAT(table.out, HasSubstr(std::string("yes     ") + backend));
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3) << table.out;  // heading and two

    const ProgramRun json = runProgram(bench.vantor("devices --progress=json"), dir.path());
    ASSERT_EQ(json.status, 0);
    // With --progress=json the table leaves standard output, and each device becomes a JSON event
    // on standard error.
    EXPECT_EQ(json.out, "");
    EXPECT_THAT(json.err, HasSubstr("{\"command\":\"devices\",\"event\":\"device\",\"path\":\"" + bench.paths[0] +
                                    "\",\"vendor\":\"ffff\",\"product\":\"0001\",\"serial\":\"Q8SN1\",\"access\":\"yes\","
                                    "\"backend\":\"" + backend + "\",\"match\":true}\n"));
  }
}

TEST(ProductionLine, SeveralDevicesAndNoChoiceIsRefusedAChoiceByPathOrSerialIsServed) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 2);
    TempDir dir;
    const std::string fw = firmware(dir, 3000);
    // Two devices and no --device: the command must refuse, name both paths and send nothing.
    ProgramRun r = runProgram(bench.vantor("download --fw " + fw), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("several devices match; choose one with --device"));
    EXPECT_THAT(r.err, HasSubstr(bench.paths[0]));
    EXPECT_THAT(r.err, HasSubstr(bench.paths[1]));
    EXPECT_EQ(r.out, "");
    // Both simulators are asked, so each must report zero transfers.
    EXPECT_TRUE(settled(*bench.sims[0]).empty() && settled(*bench.sims[1]).empty()) << "nothing may be sent";

    // Chosen by path, then by serial: each download goes to that device only.
    r = runProgram(bench.vantor("download --device " + bench.paths[1] + " --fw " + fw), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(settled(*bench.sims[0]).empty());
    // settled returns every transfer a simulator has held since it started, so the counts below
    // are cumulative: device 1 still holds one after device 0 is served.
    EXPECT_EQ(settled(*bench.sims[1]).size(), 1u);
    r = runProgram(bench.vantor("download --device Q8SN1 --fw " + fw), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(settled(*bench.sims[0]).size(), 1u);
    EXPECT_EQ(settled(*bench.sims[1]).size(), 1u);
    // A device that is not there: nothing is sent, and the command fails.
    r = runProgram(bench.vantor("download --device 9-9 --fw " + fw), dir.path());
    // No attached device has the path 9-9.
    EXPECT_EQ(r.status, 1);
    // The doctor reports on each, and on the choice.
    r = runProgram(bench.vantor("doctor"), dir.path());
    // The doctor exits with 1 when the choice is ambiguous, yet still reports each device.
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("Device " + bench.paths[0] + ": present"));
    EXPECT_THAT(r.out, HasSubstr("Device " + bench.paths[1] + ": present"));
    EXPECT_THAT(r.out, HasSubstr("Choice: several devices match"));
    // A serial that names exactly one device makes the doctor report that device's path as the
    // choice.
    r = runProgram(bench.vantor("doctor --device Q8SN2"), dir.path());
    EXPECT_THAT(r.out, HasSubstr("Choice: " + bench.paths[1]));
  }
}

// New units often share a blank or default serial, and a serial may be another device's bus
// path: a choice must name exactly one device, or nothing is sent and the devices it names are
// listed.
TEST(ProductionLine, AChoiceThatNamesSeveralDevicesIsRefusedAndNothingIsSent) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    const std::string firstPath = road == Bench::Road::Sim ? "sim-1" : "1-4.2";
    // Devices 0 and 1 share the serial SER1, and device 2's serial equals device 0's path, so
    // plain choices can be ambiguous in both ways.
    Bench bench(road, 3, true, {"SER1", "SER1", firstPath});  // the third's serial is the first's path
    TempDir dir;
    const std::string fw = firmware(dir, 3000);
    const struct {
      std::string choice;
      int servedDevice;               // -1: refused
      std::vector<int> listed;        // the devices the refusal names
    } cases[] = {
        {"SER1", -1, {0, 1}},
        {firstPath, -1, {0, 2}},
        {"path:" + firstPath, 0, {}},
        {"serial:" + firstPath, 2, {}},
        {"path:" + bench.paths[1], 1, {}},
    };
    std::vector<std::size_t> held(3, 0);  // transfers each device holds so far
    for (const auto& c : cases) {
      SCOPED_TRACE(c.choice);
      const ProgramRun r = runProgram(bench.vantor("download --device " + c.choice + " --fw " + fw), dir.path());
      // A refusal exits with 1 and a served choice with 0.
      EXPECT_EQ(r.status, c.servedDevice < 0 ? 1 : 0) << r.err;
      if (c.servedDevice < 0) {
        EXPECT_THAT(r.err, HasSubstr("vantor download: several devices match " + c.choice +
                                     "; choose one with --device path:PATH or serial:SERIAL, or download to every "
                                     "one with --all-devices:"));
        for (int i = 0; i < 3; ++i) {
          const bool named = std::count(c.listed.begin(), c.listed.end(), i) > 0;
          // Each device's path must appear in the refusal, indented by two spaces, exactly when
          // the case lists that device.
          EXPECT_EQ(r.err.find("  " + bench.paths[static_cast<std::size_t>(i)] + " ") != std::string::npos, named) << i;
        }
      } else {
        ++held[static_cast<std::size_t>(c.servedDevice)];
      }
      // After every case each simulator must hold just the transfers counted so far, so a refusal
      // sends nothing anywhere.
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(settled(*bench.sims[i]).size(), held[i]) << "device " << i;
    }
    // A station whose choice names several devices serves none of them.
    BackgroundRun station(bench, dir, "download --station --device SER1 --fw " + fw);
    EXPECT_TRUE(station.waitFor("several devices match SER1 (" + bench.paths[0] + ", " + bench.paths[1] +
                                    "); none is served",
                                1, 30s, true))
        << station.err();
    // With no device served and none failed, the station ends with status 0.
    EXPECT_EQ(station.interrupt(), 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(settled(*bench.sims[i]).size(), held[i]) << "device " << i;
    const ProgramRun doctor = runProgram(bench.vantor("doctor --device SER1"), dir.path());
    EXPECT_EQ(doctor.status, 1);
    // The doctor gives the same refusal, naming both matching paths.
    EXPECT_THAT(doctor.out, HasSubstr("Choice: several devices match SER1 (" + bench.paths[0] + ", " + bench.paths[1] +
                                      "); choose one with --device path:PATH or serial:SERIAL"));
  }
}

// A choice that names no attached device: nothing is sent, and the attached ones are listed.
TEST(ProductionLine, AChoiceOfNoAttachedDeviceListsThoseThatAre) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 2);
    TempDir dir;
    const std::string fw = firmware(dir, 3000);
    // The download and the console share the device choice, so both must refuse the same way.
    for (const std::string& command : {"download --fw " + fw, std::string("console --usb")}) {
      SCOPED_TRACE(command);
      const ProgramRun r = runProgram(bench.vantor(command + " --device 9-9"), dir.path());
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.err, HasSubstr("no attached device has the path or serial 9-9; attached:"));
      EXPECT_THAT(r.err, HasSubstr("  " + bench.paths[0] + " "));
      EXPECT_THAT(r.err, HasSubstr("  " + bench.paths[1] + " "));
      // A refusal of the choice must not be reported as a lost connection.
      EXPECT_THAT(r.err, Not(HasSubstr("USB disconnect")));
    }
    EXPECT_TRUE(settled(*bench.sims[0]).empty() && settled(*bench.sims[1]).empty()) << "nothing may be sent";
  }
}

// One transfer feeds a device at a time: a second download, or the console's request, while a
// download runs is refused, and says so.
TEST(ProductionLine, ASecondTransferIsToldThatAnotherIsRunning) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 1);
    TempDir dir;
    const std::size_t payload = 400 * 1024;
    const std::string fw = firmware(dir, payload);
    bench.sims[0]->command("rate 100000");  // about four seconds
    BackgroundRun first(bench, dir, "download --fw " + fw);
    // The second attempts start only after the first run has printed "-> Time".
    ASSERT_TRUE(first.waitFor("-> Time")) << first.err();
    const ProgramRun download = runProgram(bench.vantor("download --fw " + fw), dir.path());
    EXPECT_EQ(download.status, 1);
    // The second download fails at opening the pipe, and gives the reason.
    EXPECT_THAT(download.err, HasSubstr("the device's pipe could not be opened, another transfer is running"));
    const ProgramRun console = runProgram(bench.vantor("console --usb"), dir.path());
    EXPECT_EQ(console.status, 1);
    EXPECT_THAT(console.err, HasSubstr("vantor console: Can't open USB device: another transfer is running"));
    // Removing the rate limit lets the first transfer finish quickly.
    bench.sims[0]->command("rate 0");
    EXPECT_EQ(first.wait(), 0) << first.err();
    const auto transfers = settled(*bench.sims[0]);
    ASSERT_EQ(transfers.size(), 1u) << "only the first transfer reached the device";
    // 400 * 1024 = 409600 bytes: the first transfer arrives whole despite the refused attempts.
    EXPECT_EQ(transfers[0].payloadLength, payload);
  }
}

// Q8NV_SIM_DIR=A:A would make one simulator two devices.
TEST(ProductionLine, AFolderNamedTwiceInQ8nvSimDirIsRefused) {
  SimProcess sim;
  TempDir dir;
  const std::string fw = firmware(dir, 3000);
  // The same folder is named twice, so the bus would list the one simulator as two devices.
  const std::string env = "env RZ8USB_BACKEND=sim Q8NV_SIM_DIR=" + sim.dir() + ":" + sim.dir() + " " + kVantor;
  const std::string why = "the bus cannot be read: Q8NV_SIM_DIR names the folder " + sim.dir() + " more than once";
  const std::string chosen = "download --device serial:Q8SN1 --fw " + fw;
  for (const std::string& command :
       {std::string("devices"), "download --fw " + fw, "download --all-devices --fw " + fw, chosen}) {
    SCOPED_TRACE(command);
    const ProgramRun r = runProgram(env + " " + command, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(why));
    if (command == chosen) {
      // The choice cannot be made: refused before any download begins.
      EXPECT_EQ(r.out, "");
      EXPECT_THAT(r.err, Not(HasSubstr("USB disconnect!")));
    }
  }
  // The simulator must end with no transfer after all four commands.
  EXPECT_TRUE(settled(sim).empty()) << "nothing may be sent";
}

// With --progress=json, each device's events reach the reader as events of their own, one JSON
// object per line, each carrying its device; no device's event hides inside another's text.
TEST(ProductionLine, EachDevicesEventsArePassedOnAsJsonObjectsCarryingTheDevice) {
  // Each line must be a JSON object with command "download", and a message's text must not itself
  // start a JSON object. Python prints booleans as True or False, and absent fields as -1 or "-";
  // the expectations below use these forms.
  const std::string program = R"(import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    assert isinstance(e, dict) and e["command"] == "download", line
    if e["event"] == "message":
        assert not e["text"].lstrip().startswith("{"), line
    if e["event"] == "result":
        print("result", e["device"], e["serial"], e["slot"], e["ok"], e.get("bytes", -1), e.get("sha256", "-"))
    elif e["event"] in ("started", "ended"):
        print(e["event"], e["device"], e["serial"], e.get("ok", "-"))
    elif e["event"] == "summary":
        print("summary", e["done"], e["failed"])
)";
  for (const auto road : kRoads) {
    for (const bool station : {false, true}) {
      SCOPED_TRACE(std::string(roadName(road)) + (station ? ", station" : ", all devices"));
      Bench bench(road, 3);
      TempDir dir;
      // 40 blocks of 2048 bytes: 81920 bytes of payload.
      const std::size_t payload = 40 * 2048;
      const std::string fw = firmware(dir, payload);
      const auto file = makeDownloadFile(payload, 1, 2, 0x1000, 5);
      // Device 1 loses its connection after 20 bytes before the payload and ten 2048-byte blocks,
      // so it alone fails.
      bench.sims[1]->unplugAfter(20 + 10 * 2048);
      BackgroundRun run(bench, dir, std::string("download ") + (station ? "--station " : "") +
                                        "--all-devices --progress=json --fw " + fw);
      if (station) {
        // Events go to standard error. The station is stopped only after all three devices have
        // ended, and it exits with 1 because one failed.
        ASSERT_TRUE(run.waitFor("\"event\":\"ended\"", 3, 60s, true)) << run.err();
        EXPECT_EQ(run.interrupt(), 1);
      } else {
        // Without --station the run ends by itself once every device is done, with status 1 for
        // the failure.
        EXPECT_EQ(run.wait(), 1);
      }
      const std::string events = python(program, dir.file("background.err"), dir);
      for (std::size_t i = 0; i < 3; ++i) {
        const auto transfers = settled(*bench.sims[i]);
        ASSERT_EQ(transfers.size(), 1u) << i;
        const std::string who = bench.paths[i] + " " + bench.serials[i];
        // A started event has no "ok" field, so the script prints "-" for it.
        EXPECT_THAT(events, HasSubstr("started " + who + " -\n"));
        // The result's bytes and digest must match what the simulator received: the whole payload
        // for devices 0 and 2, the prefix before the unplug for device 1.
        EXPECT_THAT(events, HasSubstr("result " + who + " F/W " + (i == 1 ? "False " : "True ") +
                                      std::to_string(transfers[0].payloadLength) + " " + transfers[0].sha256 + "\n"));
        // The payload starts 1024 bytes into the file, after the header area, so the digest covers
        // that many bytes from there.
        EXPECT_EQ(transfers[0].sha256, sha256Hex(file.data() + 1024, transfers[0].payloadLength));
        EXPECT_THAT(events, HasSubstr("ended " + who + (i == 1 ? " False\n" : " True\n")));
      }
      // Two devices done and one failed.
      EXPECT_THAT(events, HasSubstr("summary 2 1\n"));
    }
  }
}

TEST(ProductionLine, AllDevicesAtOnceOneFailingDisturbsNoOther) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 4);
    TempDir dir;
    const std::size_t payload = 100 * 2048;
    const std::string fw = firmware(dir, payload);
    const auto file = makeDownloadFile(payload, 1, 2, 0x1000, 5);
    // Device 2 is unplugged after 20 + 20480 bytes; 20480 is 10 % of the 204800-byte payload, as
    // the message below reports.
    bench.sims[2]->unplugAfter(20 + 10 * 2048);
    const ProgramRun r = runProgram(bench.vantor("download --all-devices --log " + dir.file("log.jsonl") + " --fw " + fw),
                                    dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("4 device(s): 3 done, 1 failed (" + bench.paths[2] + ")"));
    // The failed device's messages on standard error are prefixed with its path.
    EXPECT_THAT(r.err, HasSubstr("[" + bench.paths[2] + "] vantor download: F/W: stopped at 10 % (20480 of"));
    for (int i = 0; i < 4; ++i) {
      const auto transfers = settled(*bench.sims[static_cast<std::size_t>(i)]);
      ASSERT_EQ(transfers.size(), 1u) << i;
      // Device 2 holds only the ten blocks sent before the unplug; every other device holds the
      // whole payload.
      const std::uint64_t expected = i == 2 ? 10 * 2048 : payload;
      EXPECT_EQ(transfers[0].payloadLength, expected) << i;
      // Matching digests show that every device received its own unbroken prefix of the payload,
      // so the failure did not disturb the others.
      EXPECT_EQ(transfers[0].sha256, sha256Hex(file.data() + 1024, expected)) << i;
      if (i != 2) {
        EXPECT_THAT(r.out, HasSubstr("[" + bench.paths[static_cast<std::size_t>(i)] + "] F/W: 204800 bytes sent, sha256 " +
                                     transfers[0].sha256));
      }
    }
    const std::string log = readText(dir.file("log.jsonl"));
    // The log has one line for each device, the failed one included.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    EXPECT_THAT(log, HasSubstr("\"device\":\"" + bench.paths[2] + "\",\"serial\":\"Q8SN3\",\"ok\":false"));
  }
}

TEST(ProductionLine, StationServesDevicesAsTheyArePluggedInAndLogsEach) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    // No device is present at the start, so the station must wait until each one is plugged in.
    Bench bench(road, 3, false);  // all unplugged at the start
    TempDir dir;
    const std::size_t payload = 60 * 2048;
    const std::string fw = firmware(dir, payload);
    const std::string log = dir.file("station.jsonl");
    BackgroundRun station(bench, dir, "download --station --log " + log + " --fw " + fw);
    ASSERT_TRUE(station.waitFor("Waiting for a device")) << station.err();

    bench.sims[0]->present();
    ASSERT_TRUE(station.waitFor("[" + bench.paths[0] + "] done")) << station.out() << station.err();
    // The second is unplugged in the middle of its download.
    bench.sims[1]->unplugAfter(20 + 30 * 2048);
    bench.sims[1]->present();
    ASSERT_TRUE(station.waitFor("[" + bench.paths[1] + "] failed")) << station.out() << station.err();
    bench.sims[2]->present();
    ASSERT_TRUE(station.waitFor("[" + bench.paths[2] + "] done")) << station.out() << station.err();
    // All three stay plugged in for 1.2 s; a station that served a device again would add a
    // transfer and a log line.
    std::this_thread::sleep_for(1200ms);  // still plugged in: not served twice
    // Ctrl-C ends the station, which exits with 1 because one device failed.
    EXPECT_EQ(station.interrupt(), 1);
    const std::string out = station.out();
    EXPECT_THAT(out, HasSubstr("3 device(s): 2 done, 1 failed (" + bench.paths[1] + ")"));

    const std::string lines = readText(log);
    // One line for each device, in the order served.
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    const auto sha = sha256Hex(makeDownloadFile(payload, 1, 2, 0x1000, 5).data() + 1024, payload);
    std::istringstream in(lines);
    std::string line;
    std::getline(in, line);
    EXPECT_THAT(line, HasSubstr("\"device\":\"" + bench.paths[0] + "\",\"serial\":\"Q8SN1\",\"ok\":true,\"slots\":[{\"slot\":\"F/W\",\"file\":\"" +
                                fw + "\",\"outcome\":\"sent\",\"bytes\":122880,\"sha256\":\"" + sha + "\"}]}"));
    // Each line starts with a UTC timestamp, so its clock value is checked by shape only.
    EXPECT_THAT(line, ::testing::MatchesRegex(R"(\{"time":"20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9:]+Z",.*)"));
    std::getline(in, line);
    EXPECT_THAT(line, HasSubstr("\"device\":\"" + bench.paths[1] + "\",\"serial\":\"Q8SN2\",\"ok\":false"));
    EXPECT_THAT(line, HasSubstr("\"outcome\":\"failed\",\"bytes\":61440"));
    std::getline(in, line);
    EXPECT_THAT(line, HasSubstr("\"device\":\"" + bench.paths[2] + "\",\"serial\":\"Q8SN3\",\"ok\":true"));
    // Device 0 was plugged in the whole time, yet it holds exactly one transfer.
    EXPECT_EQ(settled(*bench.sims[0]).size(), 1u) << "a device still plugged in is served once";
  }
}

TEST(ProductionLine, DeviceConsoleOnTheCommandLine) {
  for (const auto road : kRoads) {
    SCOPED_TRACE(roadName(road));
    Bench bench(road, 1);
    TempDir dir;
    for (const bool json : {false, true}) {
      SCOPED_TRACE(json ? "json" : "text");
      // The previous round unplugged the device, so it is plugged in again first.
      bench.sims[0]->present();
      const std::string out = dir.file("console.out"), err = dir.file("console.err");
      const pid_t pid = fork();
      if (pid == 0) {
        // Text mode writes to standard output; with --progress=json the console's events go to
        // standard error, as the checks below read them.
        const std::string line = "exec " + bench.vantor(std::string("console --usb") + (json ? " --progress=json" : "")) +
                                 " >" + out + " 2>" + err;
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      // Polls up to 200 times, 50 ms apart, about ten seconds.
      auto waitText = [&](const std::string& file, const std::string& text) {
        for (int i = 0; i < 200; ++i) {
          if (readText(file).find(text) != std::string::npos) return true;
          std::this_thread::sleep_for(50ms);
        }
        return false;
      };
      ASSERT_TRUE(waitText(json ? err : out, "Q8-NV console")) << readText(err);
      // The simulator sends a line to the console, ended by CR LF.
      bench.sims[0]->say("hello line\r\n");
      ASSERT_TRUE(waitText(json ? err : out, "hello line")) << readText(err);
      if (json) {
        // In JSON mode the line ending is dropped from the event's text; in text mode the CR LF is
        // passed through as it came.
        EXPECT_THAT(readText(err), HasSubstr("{\"command\":\"console\",\"event\":\"text\",\"text\":\"hello line\"}\n"));
      } else {
        EXPECT_THAT(readText(out), HasSubstr("hello line\r\n"));
      }
      bench.sims[0]->unplug();  // the device goes away: a message and status 1
      int status = 0;
      // Polls up to 100 times, 100 ms apart: the console must end by itself once the device is
      // gone.
      for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
      ASSERT_TRUE(WIFEXITED(status)) << "the console did not end";
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_THAT(readText(err), HasSubstr("the device has gone"));
      const auto transfers = settled(*bench.sims[0]);
      // One of the simulator's transfers must be of kind "console".
      EXPECT_TRUE(std::any_of(transfers.begin(), transfers.end(), [](const SimTransfer& t) { return t.kind == "console"; }))
          << "the console request reached the device";
    }
  }
}

// The port as a COM name or as the device's path.
TEST(ProductionLine, SerialConsoleOnTheCommandLineEndsWithCtrlC) {
  for (const bool byPath : {false, true}) {
    SCOPED_TRACE(byPath ? "device path" : "COM7");
    SocatPair pair;
    ASSERT_TRUE(pair.ok());
    TempDir dir;
    const std::string out = dir.file("serial.out");
    // VANTOR_COM7 maps the COM7 name to the pair's end; the device-path round passes that end
    // directly instead.
    const std::string line = (byPath ? "exec " : "VANTOR_COM7=" + pair.ourEnd() + " exec ") + kVantor +
                             " console --serial " + (byPath ? pair.ourEnd() : "COM7") +
                             " --speed 57600 --progress=json 2>" + out;
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the console shows a line, its port is not ready: a ping is sent again until one shows.
    const std::string ping = "{\"command\":\"console\",\"event\":\"text\",\"text\":\"ping\"}\n";
    auto waitFor = [&](const std::string& text, const std::function<void()>& meanwhile) {
      for (int i = 0; i < 200; ++i) {
        if (readText(out).find(text) != std::string::npos) return true;
        meanwhile();
        std::this_thread::sleep_for(50ms);
      }
      return false;
    };
    // Pings are sent until the console echoes one, which shows it is reading the port; more than
    // one ping may have been echoed by then.
    ASSERT_TRUE(waitFor(ping, [&] { pair.send("ping\r\n"); })) << "the console never showed a line: " << readText(out);
    ASSERT_TRUE(pair.send("boot ok\r\nQ8-NV ready\r\n"));
    EXPECT_TRUE(waitFor("Q8-NV ready", [] {})) << readText(out);
    // SIGINT plays the part of Ctrl-C, and the console must end with status 0.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = readText(out);
    // Everything after the last echoed ping must be exactly the two lines sent after it, in order,
    // each as its own event.
    const std::size_t afterPings = said.rfind(ping) + ping.size();
    EXPECT_EQ(said.substr(afterPings), "{\"command\":\"console\",\"event\":\"text\",\"text\":\"boot ok\"}\n"
                                       "{\"command\":\"console\",\"event\":\"text\",\"text\":\"Q8-NV ready\"}\n");
  }
  TempDir dir;
  // COM0 has no VANTOR_COM0 mapping, so the port cannot be opened and the exit status is 1.
  const ProgramRun missing = runProgram(kVantor + " console --serial COM0", dir.path());
  EXPECT_EQ(missing.status, 1);
  // Asking for --usb and --serial together gives status 2, not the 1 of a port that cannot be
  // opened.
  EXPECT_EQ(runProgram(kVantor + " console --usb --serial COM1", dir.path()).status, 2);
}

}  // namespace
}  // namespace vantor::test
