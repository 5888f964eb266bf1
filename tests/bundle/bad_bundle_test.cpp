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

struct BadBundle {
  const char* fault;   // a case of make_bundle.py, or one made here
  const char* reason;  // what the refusal says
};

const BadBundle kBadBundles[] = {
    {"truncated", "the archive is cut short: the end of its central directory is missing"},
    {"not_zip", "it is not a zip archive"},
    {"empty", "it is empty: not a zip archive"},
    {"hash", "F/W fw.hdr: its SHA-256 is "},
    {"corrupt", "F/W fw.hdr: it cannot be read: CRC error"},
    {"size", "F/W fw.hdr: it holds 5120 bytes; the manifest says 5184"},
    {"missing", "the F/W slot's file \"fw.hdr\" is missing from the archive"},
    {"extra", "the archive holds \"notes.txt\", which no slot of the manifest names"},
    {"folder", "the member \"fw/fw.hdr\" is refused: it lies in a folder"},
    {"folder_entry", "the member \"fw/\" is refused: it lies in a folder"},
    {"dotdot", "the member \"../fw.hdr\" is refused: it climbs out of its folder with \"..\""},
    {"absolute", "the member \"/tmp/fw.hdr\" is refused: it is an absolute path"},
    {"backslash", "the member \"sub\\fw.hdr\" is refused: it has a backslash in its name"},
    {"link", "the member \"fw.hdr\" is a symbolic link"},
    {"compressed", "the member \"fw.hdr\" is compressed (method 8); a bundle's members are stored as they are"},
    {"json", "manifest.json: it is not valid JSON"},
    {"version", "manifest.json: unknown format version 2"},
    {"field", "manifest.json: the field \"label\" is missing"},
    {"slot_field", "manifest.json: the field \"sha256\" of the F/W slot is missing"},
    {"bomb", "the member \"fill.bin\" declares 50331648 bytes, far more than the "},
    {"duplicate", "two members share a name"},
    {"not_download", "F/W fw.hdr: no sound download file: at offset 0: byte 0 is 0x41, not '$'"},
    {"port", "F/W fw.hdr: its port byte is 1; the manifest says 0"},
    {"no_manifest", "manifest.json is missing: this is no bundle"},
};

class BadBundles : public ::testing::TestWithParam<BadBundle> {
 protected:
  // Makes the bundle of the case and returns its path.
  std::string make() {
    const std::string fw = writeDownloadFile(dir_ / "fw.hdr", {format::DownloadPort::Usb, format::FlashKind::EFlash, 0x1000, 4096, 7});
    const std::string bundle = dir_ / "bad.zip";
    const std::string fault = GetParam().fault;
    if (fault == "truncated") {
      EXPECT_EQ(makeBundle("good", bundle, fw), 0);
      test::Bytes bytes = test::readBytes(bundle);
      bytes.resize(bytes.size() / 2);
      test::writeBytes(bundle, bytes);
    } else if (fault == "not_zip") {
      test::writeBytes(bundle, test::readBytes(fw));
    } else if (fault == "empty") {
      test::writeBytes(bundle, {});
    } else {
      EXPECT_EQ(makeBundle(fault, bundle, fw), 0);
    }
    std::filesystem::remove(fw);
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

INSTANTIATE_TEST_SUITE_P(Faults, BadBundles, ::testing::ValuesIn(kBadBundles),
                         [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace vantor::bundle::testing
