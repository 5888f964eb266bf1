/*
 * Builds the inputs for the bundle tests: download files made of a serialized header area and a
 * seeded pseudo-random payload, and bundles that the make_bundle.py script builds around such a
 * file. makeBadBundle writes one download file and turns it into a bundle with the requested
 * fault, either through the script or by editing bytes here for three faults. It then deletes the
 * download file. badBundles pairs each fault name with text the reader's refusal is expected to
 * contain, for tests that run over every fault.
 */
#include "tests/bundle/bundle_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace vantor::bundle::testing {

test::Bytes downloadFileBytes(const DownloadFileRecipe& recipe) {
  format::DownloadHeader header;
  header.port = static_cast<std::uint8_t>(recipe.port);
  header.flashKind = static_cast<std::uint8_t>(recipe.flash);
  header.startAddress = recipe.startAddress;
  header.size = static_cast<std::int32_t>(recipe.payload);
  // The block count is the payload length divided by the port's block size, rounded down, so it is
  // exact only when the payload is a multiple of that block size, as the recipe's field asks.
  header.blockCount = header.size / format::blockSize(recipe.port);
  const format::HeaderArea area = format::serialize(header);
  test::Bytes bytes(area.begin(), area.end());
  // Seeding mt19937 with the recipe's seed makes a payload repeatable for one seed and different
  // between seeds; each draw keeps only its low byte.
  std::mt19937 random(recipe.seed);
  for (std::size_t i = 0; i < recipe.payload; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
  return bytes;
}

std::string writeDownloadFile(const std::string& path, const DownloadFileRecipe& recipe) {
  test::writeBytes(path, downloadFileBytes(recipe));
  return path;
}

int makeBundle(const std::string& fault, const std::string& out, const std::string& file) {
  // Each path is wrapped in single quotes for the shell. The script's error output is discarded,
  // so a failure shows only as a nonzero status from std::system.
  const std::string command = "python3 '" + std::string(VANTOR_SOURCE_DIR) + "/tests/bundle/make_bundle.py' " + fault +
                              " '" + out + "' '" + file + "' 2>/dev/null";
  return std::system(command.c_str());
}

const std::vector<BadBundle>& badBundles() {
  // A function-local static builds the table once, on the first call. Each reason is matched as a
  // substring, so several end mid-sentence where the rest of the message varies, as in the hash
  // and declared-size cases.
  static const std::vector<BadBundle> kBadBundles = {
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
    {"dotdot_alone", "the member \"..\" is refused: it climbs out of its folder with \"..\""},
    {"drive", "the member \"C:fw.hdr\" is refused: it is an absolute path"},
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
    {"flash", "F/W fw.hdr: its flash kind is 1; the manifest says 2"},
    {"address", "F/W fw.hdr: its start address field is 4096; the manifest says 4352"},
    {"manifest_over_limit", "manifest.json is longer than 1 MiB"},
    {"no_manifest", "manifest.json is missing: this is no bundle"},
    {"huge_size", "the member \"fw.hdr\" declares 4294967280 bytes, more than the "},
    {"label_bidi", "manifest.json: the label holds the invisible formatting character U+202E at byte 8"},
    {"label_control", "manifest.json: the label is not one line of text: it holds the control character U+001B at byte 7"},
  };
  return kBadBundles;
}

void makeBadBundle(const std::string& fault, const std::filesystem::path& dir, const std::string& bundle) {
  // Every bad bundle wraps a download file made fresh for the call, with the same recipe each
  // time.
  const std::string fw = writeDownloadFile(dir / "fw.hdr", {format::DownloadPort::Usb, format::FlashKind::EFlash, 0x1000, 4096, 7});
  // A truncated bundle is a good one with its second half cut away. The end of the central
  // directory record sits at the end of a zip, so halving the file removes it.
  if (fault == "truncated") {
    EXPECT_EQ(makeBundle("good", bundle, fw), 0);
    test::Bytes bytes = test::readBytes(bundle);
    bytes.resize(bytes.size() / 2);
    test::writeBytes(bundle, bytes);
  } else if (fault == "not_zip") {
    // Not a zip: the bare download file's bytes under the bundle's name.
    test::writeBytes(bundle, test::readBytes(fw));
  } else if (fault == "empty") {
    // Zero bytes.
    test::writeBytes(bundle, {});
  } else {
    // Every other fault, including ones not listed in badBundles such as manifest_at_limit, is
    // left to the script. EXPECT_EQ lets the caller go on, so a test can still check what the
    // reader makes of the output.
    EXPECT_EQ(makeBundle(fault, bundle, fw), 0);
  }
  // Removing the download file leaves only the bundle in dir.
  std::filesystem::remove(fw);
}

}  // namespace vantor::bundle::testing
