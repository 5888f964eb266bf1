// A download file cut short is refused on every road of `vantor download` before anything
// reaches a device: one device, a chosen one, all at once, the station, and a bundle's member.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/bundle/bundle_fixture.h"
#include "tests/download/cut_short_cases.h"
#include "tests/download/production_bench.h"
#include "tests/install/run_program.h"
#include "tests/support/test_files.h"

namespace vantor::test {
namespace {

using ::testing::HasSubstr;

enum class Mode { One, Chosen, AllDevices, Station, Bundle };

struct Road {
  const char* name;
  Mode mode;
  int devices;
};

constexpr Road kModes[] = {{"one device", Mode::One, 1},
                           {"--device", Mode::Chosen, 2},
                           {"--all-devices", Mode::AllDevices, 2},
                           {"--station", Mode::Station, 1},
                           {"--bundle", Mode::Bundle, 1}};

TEST(CutShortDownload, EveryRoadRefusesTheFileByNameAndNoDeviceTakesAnything) {
  for (const CutShortFile& c : kCutShortFiles) {
    for (const Road& road : kModes) {
      SCOPED_TRACE(std::string(c.name) + ", " + road.name);
      Bench bench(Bench::Road::Sim, road.devices);
      TempDir dir;
      const std::string fw = dir.file("fw.hdr");
      writeBytes(fw, cutShortBytes(c));
      int status = -1;
      std::string err;
      if (road.mode == Mode::Station) {
        BackgroundRun station(bench, dir, "download --station --fw " + fw);
        ASSERT_TRUE(station.waitFor("[" + bench.paths[0] + "] failed")) << station.out() << station.err();
        status = station.interrupt();
        err = station.err();
      } else {
        std::string arguments = "download --fw " + fw;
        if (road.mode == Mode::Chosen) arguments += " --device path:" + bench.paths[1];
        if (road.mode == Mode::AllDevices) arguments += " --all-devices";
        if (road.mode == Mode::Bundle) {
          const std::string bundle = dir.file("rel.zip");
          ASSERT_EQ(bundle::testing::makeBundle("good", bundle, fw), 0);
          arguments = "download --bundle " + bundle;
        }
        const ProgramRun r = runProgram(bench.vantor(arguments), dir.path());
        status = r.status;
        err = r.err;
      }
      EXPECT_EQ(status, 1);
      // A loose file is refused by the engine in its words; a bundle's member by the bundle's
      // check, or by the engine where that check lets it through (NAND). Each names the file
      // and both sizes.
      EXPECT_THAT(err, HasSubstr("fw.hdr")) << err;
      EXPECT_THAT(err, HasSubstr(std::to_string(c.size))) << err;
      EXPECT_THAT(err, HasSubstr(std::to_string(c.onDisk))) << err;
      if (road.mode != Mode::Bundle) EXPECT_THAT(err, HasSubstr(std::string("is cut short: ") + c.reason)) << err;
      for (const auto& sim : bench.sims) {
        EXPECT_TRUE(sim->transfers().empty()) << "a device took some of it";
        EXPECT_EQ(sim->readFlash(c.kind, c.address, 64), Bytes(64, 0));
      }
    }
  }
}

}  // namespace
}  // namespace vantor::test
