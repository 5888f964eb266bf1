#include "tests/bundle/bundle_fixture.h"

#include <cstdlib>
#include <random>

namespace vantor::bundle::testing {

test::Bytes downloadFileBytes(const DownloadFileSpec& spec) {
  format::DownloadHeader header;
  header.port = static_cast<std::uint8_t>(spec.port);
  header.flashKind = static_cast<std::uint8_t>(spec.flash);
  header.startAddress = spec.startAddress;
  header.size = static_cast<std::int32_t>(spec.payload);
  header.blockCount = header.size / format::blockSize(spec.port);
  const format::HeaderArea area = format::serialize(header);
  test::Bytes bytes(area.begin(), area.end());
  std::mt19937 random(spec.seed);
  for (std::size_t i = 0; i < spec.payload; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
  return bytes;
}

std::string writeDownloadFile(const std::string& path, const DownloadFileSpec& spec) {
  test::writeBytes(path, downloadFileBytes(spec));
  return path;
}

int makeBundle(const std::string& fault, const std::string& out, const std::string& file) {
  const std::string command = "python3 '" + std::string(VANTOR_SOURCE_DIR) + "/tests/bundle/make_bundle.py' " + fault +
                              " '" + out + "' '" + file + "' 2>/dev/null";
  return std::system(command.c_str());
}

}  // namespace vantor::bundle::testing
