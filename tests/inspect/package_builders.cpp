/*
 * Builds test packages with the generators' own code and returns each file together with its C
 * source table text. Voice packages go through writeVoicePackage, which works on encoded stream
 * files written into a folder; the results are then read back from that folder. Image packages are
 * put together in memory in this order: header area, position table, one run-encoded record per
 * picture, and zero fill, with sizes and addresses taken from ImagePackageLayout. NoBoxes turns
 * any message the writer shows into an exception, so a complaint stops the build with its text.
 */
#include "tests/inspect/package_builders.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/c_text.h"
#include "common/message_boxes.h"
#include "format/download_header.h"
#include "imagegen/image_package.h"
#include "imagegen/image_record.h"
#include "imagegen/image_source_table.h"
#include "voicegen/voice_job_settings.h"
#include "voicegen/voice_package_writer.h"
#include "tests/support/test_files.h"

namespace vantor::inspect::testing {
namespace {

class NoBoxes : public common::MessageBoxes {
 public:
  // Throws instead of showing anything, so a writer complaint fails the test with its text.
  void showMessage(const std::string& text) override { throw std::runtime_error("message box: " + text); }
};


}  // namespace

std::vector<std::uint8_t> patternBytes(std::size_t length, unsigned seed) {
  std::vector<std::uint8_t> bytes(length);
  // A linear congruential sequence in unsigned 32-bit arithmetic, so it wraps. Each byte is bits
  // 16 to 23 of the state. For seed 0, x starts at 1, and the first step gives 1103527590; shifted
  // right by 16 that is 16838, whose low byte is 198. The same length and seed always give the
  // same bytes, and length 0 gives an empty vector.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

BuiltPackage buildVoicePackage(const std::string& folder, const VoiceVariant& variant,
                               const std::vector<VoiceStream>& streams) {
  voicegen::VoiceJobSettings settings;
  settings.OutputName = "PKG.HDR";
  settings.SaveFreqNbit = variant.save;
  settings.TempFileClean = false;
  settings.PortUart = variant.uart;
  settings.FlashNand = variant.nand;
  std::vector<std::string> encoded;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::string base = folder + "/voice" + std::to_string(i);
    // An empty stream still gets its file and its place, so entry i always pairs Waves[i] with
    // encoded[i].
    std::ofstream(base + ".enc", std::ios::binary)
        .write(reinterpret_cast<const char*>(streams[i].bytes.data()), static_cast<std::streamsize>(streams[i].bytes.size()));
    // std::stoul and std::stoi throw on text that is not a number, so a bad fs or nbit stops the
    // build.
    settings.Waves.push_back({base + ".wav", static_cast<std::uint32_t>(std::stoul(streams[i].fs)), std::stoi(streams[i].nbit)});
    encoded.push_back(base + ".enc");
  }
  NoBoxes boxes;
  if (!voicegen::writeVoicePackage(settings, variant.start, encoded, boxes)) {
    throw std::runtime_error("writeVoicePackage failed");
  }
  // The table is expected beside the package as PKG.h and is returned byte for byte as text.
  const std::vector<std::uint8_t> table = vantor::test::readBytes(folder + "/PKG.h");
  return {vantor::test::readBytes(folder + "/PKG.HDR"), std::string(table.begin(), table.end())};
}

BuiltPackage buildImagePackage(const std::vector<Picture>& pictures, std::uint32_t address, bool nand, bool uart) {
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::uint32_t> lengths;
  std::vector<imagegen::TablePicture> tablePictures;
  std::vector<std::string> paths;
  for (const Picture& p : pictures) {
    // A fresh encoder for each picture, so no run continues from one picture into the next.
    imagegen::RunEncoder encoder;
    for (const std::uint16_t v : p.pixels) encoder.add(v);
    records.push_back(imagegen::serializeRecord(p.width, p.height, encoder.finish()));
    lengths.push_back(static_cast<std::uint32_t>(records.back().size()));
    tablePictures.push_back({p.path, lengths.back()});
    paths.push_back(p.path);
  }
  const imagegen::ImagePackageLayout layout({address, nand, uart}, lengths);
  BuiltPackage built;
  const format::HeaderArea header = format::serialize(layout.header());
  built.file.assign(header.begin(), header.end());
  const std::vector<std::uint8_t> table = layout.positionTable();
  built.file.insert(built.file.end(), table.begin(), table.end());
  for (const auto& r : records) built.file.insert(built.file.end(), r.begin(), r.end());
  // The zero fill comes last, after every record, with the length the layout asks for.
  built.file.insert(built.file.end(), static_cast<std::size_t>(layout.zeroFill()), 0);

  std::string text = imagegen::enumText(tablePictures) + imagegen::fileInfoText(paths) + imagegen::filePosOpening();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    text += imagegen::filePosLine(i, layout.startAddresses()[i], i + 1 == pictures.size());
  }
  text += imagegen::filePosClosing();
  built.table = common::TextModeBytes(text);
  return built;
}

}  // namespace vantor::inspect::testing
