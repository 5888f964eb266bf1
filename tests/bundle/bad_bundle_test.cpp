// Bad bundles, each with one fault, are refused by openBundle with the reason, and by
// `vantor bundle check` and `vantor bundle extract` by name with nothing written anywhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "bundle/bundle_reader.h"
#include "tests/bundle/bundle_fixture.h"
#include "tests/install/run_program.h"
#include "tests/support/temp_dir.h"

namespace vantor::bundle::testing {
namespace {

using ::testing::HasSubstr;

const std::string kVantor = std::string(VANTOR_BIN_DIR) + "/vantor";

class BadBundles : public ::testing::TestWithParam<BadBundle> {
 protected:
  // Makes the bundle of the case and returns its path.
  std::string make() {
    const std::string bundle = dir_ / "bad.zip";
    makeBadBundle(GetParam().fault, dir_.path(), bundle);
    return bundle;
  }
  test::TempDir dir_;
};

TEST_P(BadBundles, AreRefusedWithTheReason) {
  const std::string path = make();
  BundleCheck check;
  EXPECT_EQ(openBundle(path, &check), nullptr);
  EXPECT_FALSE(check.ok());
  EXPECT_EQ(check.failure().path, path);
  EXPECT_THAT(check.failure().reason(), HasSubstr(GetParam().reason));
}

TEST_P(BadBundles, CheckAndExtractRefuseThemByNameAndWriteNothing) {
  const std::string path = make();
  const test::ProgramRun checked = test::runProgram(kVantor + " bundle check '" + path + "'", dir_.path().string());
  EXPECT_EQ(checked.status, 1);
  EXPECT_THAT(checked.err, HasSubstr("vantor bundle: " + path + ": "));
  EXPECT_THAT(checked.err, HasSubstr(GetParam().reason));
  const test::ProgramRun extracted =
      test::runProgram("cd '" + dir_.path().string() + "' && " + kVantor + " bundle extract '" + path + "' -C out", dir_.path().string());
  EXPECT_EQ(extracted.status, 1);
  EXPECT_THAT(extracted.err, HasSubstr(GetParam().reason));
  // Only the bundle and the commands' captured outputs: no folder made, nothing beside it or
  // above it ("../fw.hdr", "/tmp/fw.hdr" and the like).
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"bad.zip", "run.err", "run.out"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "fw.hdr"));
}

INSTANTIATE_TEST_SUITE_P(Faults, BadBundles, ::testing::ValuesIn(badBundles()),
                         [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace vantor::bundle::testing
