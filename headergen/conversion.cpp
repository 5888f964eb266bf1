#include "headergen/conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "common/input_file.h"
#include "common/job_paths.h"
#include "common/output_file.h"
#include "format/download_header.h"
#include "headergen/address_text.h"
#include "headergen/derived_paths.h"
#include "headergen/image_file.h"

namespace vantor::headergen {
namespace {

constexpr std::uint64_t kCodeAreaEnd = 0x10000;
constexpr std::uint32_t kAddressAlignment = 512;
// The largest payload whose size field, rounded up to a 1024-byte block, stays a positive
// 32-bit number.
constexpr std::uint64_t kLargestPayload = 0x7FFFFC00;

std::string textOf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string textOf(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, pattern, args);
  va_end(args);
  return text;
}

// The report text of an image file that was kept because it holds other bytes.
std::string keptImageLine(const std::string& imagePath) {
  return textOf(" >> Image file exists with other data, not replaced [%s] ..Exit.\r\n", imagePath.c_str());
}

// Where the payload comes from: the image in memory, or the input file.
class Source {
 public:
  explicit Source(const std::vector<std::uint8_t>* image) : image_(image) {}
  ~Source() {
    if (fd_ >= 0) ::close(fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool openFile(const std::string& path, std::string& reason) {
    common::FileError error;
    fd_ = common::openInputFile(path, &error);
    reason = error.reason();
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) != 0) {  // its length unknown: not converted as empty
      reason = std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
    }
    length_ = fd_ >= 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return fd_ >= 0;
  }
  std::uint64_t length() const { return image_ != nullptr ? image_->size() : length_; }
  // Reads `size` bytes at `offset`; false when the input has fewer (it changed meanwhile).
  bool read(std::uint64_t offset, std::uint8_t* into, std::size_t size, int& error) {
    if (image_ != nullptr) {
      std::memcpy(into, image_->data() + offset, size);
      return true;
    }
    const long long got = common::readUpTo(fd_, into, size, static_cast<long long>(offset));
    if (got == static_cast<long long>(size)) return true;
    error = got < 0 ? errno : ENODATA;
    return false;
  }

 private:
  const std::vector<std::uint8_t>* image_;
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

// One conversion: the inputs, the sink, and the steps in order.
class Conversion {
 public:
  Conversion(const ConversionInputs& inputs, const ReportSink& report)
      : in_(inputs), report_(report) {}

  ConversionStatus run();

 private:
  void progress(const std::string& line) { report_(line, ReportKind::Progress); }
  ConversionStatus stop(const std::string& line) {
    report_(line, ReportKind::Failure);
    return ConversionStatus::Stopped;
  }
  ConversionStatus fatal(const std::string& line) {
    report_(line, ReportKind::Failure);
    return ConversionStatus::Fatal;
  }
  ConversionStatus refuseOverwrite(const std::string& path) {
    return stop(textOf(" >> Input file would be overwritten [%s] ..Exit.\r\n", path.c_str()));
  }
  std::string writeFailure(const common::OutputFile& file) const {
    return textOf(" >> Cannot write output file [%s] ..Exit.\r\n", file.path().c_str()) +
           reasonLine(file.path(), file.failure().reason());
  }
  bool stopRequested() const { return in_.stopRequested && in_.stopRequested(); }

  std::optional<ConversionStatus> checkPaths();
  std::optional<ConversionStatus> writeImage(const std::vector<std::uint8_t>& bytes);
  ConversionStatus writeDownloadFile(Source& source);

  const ConversionInputs& in_;
  const ReportSink& report_;
  std::string imagePath_;
  std::string outputPath_;
  std::uint32_t address_ = 0;
};

std::optional<ConversionStatus> Conversion::checkPaths() {
  // The input ending in "bin" (HEX options) or "hdr" would be destroyed by what it gives.
  if (in_.convert && common::sameFilePath(in_.inputPath, imagePath_)) return refuseOverwrite(imagePath_);
  if (common::sameFilePath(in_.inputPath, outputPath_)) return refuseOverwrite(outputPath_);
  if (in_.convert && common::sameFilePath(imagePath_, outputPath_)) {
    return stop(textOf(" >> Output files would overwrite each other [%s][%s] ..Exit.\r\n",
                       imagePath_.c_str(), outputPath_.c_str()));
  }
  return std::nullopt;
}

std::optional<ConversionStatus> Conversion::writeImage(const std::vector<std::uint8_t>& bytes) {
  const ExistingFile existing = compareExistingFile(imagePath_, bytes);
  if (existing == ExistingFile::Different) {
    struct stat info {};
    const bool regular = ::stat(imagePath_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // A folder or another non-file under the name fails below, when it cannot be replaced.
    if (regular) {
      if (!in_.replaceImage || !in_.replaceImage(imagePath_)) return stop(keptImageLine(imagePath_));
      progress(textOf(" >> Image file replaced, it held other data [%s]\r\n", imagePath_.c_str()));
    }
  }
  common::OutputFile image;
  if (!image.create(imagePath_)) {
    return stop(" >> Cannot open output file.\r\n" + reasonLine(imagePath_, image.failure().reason()));
  }
  image.write(bytes.data(), bytes.size());
  if (!image.commit()) return stop(writeFailure(image));
  progress(textOf(" >> Temp Bin Hex File\t\t[%s][0x%x]\r\n", imagePath_.c_str(),
                  static_cast<unsigned>(bytes.size())));
  return std::nullopt;
}

ConversionStatus Conversion::run() {
  if (in_.inputPath.empty()) return stop(" >> Cannot open file!\r\n");
  imagePath_ = in_.imagePath.empty() ? imagePathFor(in_.inputPath) : in_.imagePath;
  outputPath_ = outputPathFor(in_.inputPath);

  progress(" >> Checking Parameters :\r\n");
  progress(textOf(" >> Convert flag\t\t\t[%s]\r\n", std::string(optionText(in_.option)).c_str()));
  progress(textOf(" >> Input Intel Hex/Bin File\t\t[%s]\r\n", in_.inputPath.c_str()));
  progress(textOf(" >> Output Bin File with Header\t[%s]\r\n", outputPath_.c_str()));
  progress(textOf(" >> Target/Offset Address\t\t[%s]\r\n", in_.addressText.c_str()));

  if (!hasHexPrefix(in_.addressText)) {
    // The report's own words, then the text refused, as one failure that ends the conversion.
    return stop(std::string(kNoHexPrefixLine) + " >> " + noPrefixProblem(in_.addressText) + "\r\n");
  }
  // A typo must never aim the download elsewhere: a text that is not "0x" and one to eight
  // digits is refused.
  if (const std::string problem = addressProblem(in_.addressText); !problem.empty()) {
    return stop(" >> " + problem + "\r\n");
  }
  address_ = addressValue(in_.addressText);
  if (const auto refused = checkPaths()) return *refused;

  HexImageResult image;
  Source source(in_.convert ? &image.bytes : nullptr);
  if (in_.convert) {
    image = readHexImage(in_.inputPath);
    if (!image.ok()) return stop(image.failure);
    if (const auto failed = writeImage(image.bytes)) return *failed;
  } else {
    std::string reason;
    if (!source.openFile(in_.inputPath, reason)) {
      return fatal("Error opening input file.\n" + reasonLine(in_.inputPath, reason));
    }
  }
  return writeDownloadFile(source);
}

ConversionStatus Conversion::writeDownloadFile(Source& source) {
  // Created before the checks, as the conversion always did: a name that cannot take the
  // download file is reported first. Nothing appears under the name unless all goes well.
  common::OutputFile output;
  if (!output.create(outputPath_)) {
    return fatal("Error opening output file.\n" + reasonLine(outputPath_, output.failure().reason()));
  }
  format::FlashKind kind = format::FlashKind::EFlash;
  std::uint64_t offset = 0;
  if (in_.option == Option::S) {
    kind = in_.flash == FlashSelection::Nand ? format::FlashKind::NandFlash
                                             : format::FlashKind::SerialFlash;
  }
  const std::uint64_t sourceLength = source.length();
  if (checksCodeArea(in_.option)) {
    offset = in_.option == Option::I ? 0 : address_;
    if (address_ % kAddressAlignment != 0) {
      return stop(" >> Download_Target_Address Check Error ..Exit.\r\n");
    }
    if (sourceLength < offset) return stop(" >> Input file size check error ..Exit.\r\n");
    if (sourceLength - offset + address_ > kCodeAreaEnd) {
      return stop("Max_Address_Chips Error ..Exit.\n");
    }
  }
  const std::uint64_t length = sourceLength - offset;
  if (length > kLargestPayload) {
    return stop(" >> Input file too large for a download file ..Exit.\r\n");
  }

  const format::DownloadPort port = in_.port;
  const std::int32_t block = format::blockSize(port);
  format::DownloadHeader header;
  header.port = static_cast<std::uint8_t>(port);
  header.flashKind = static_cast<std::uint8_t>(kind);
  header.startAddress = address_;
  header.size = format::roundUp(static_cast<std::int32_t>(length), block);
  header.blockCount = header.size / block;
  output.write(format::serialize(header));

  // The payload in whole blocks of the port's block size, the last one filled up with zeros;
  // read and written a piece of many blocks at a time.
  constexpr std::size_t kPiece = 64 * 1024;
  static_assert(kPiece % 1024 == 0 && kPiece % 64 == 0, "a piece holds whole blocks of either port");
  std::vector<std::uint8_t> buffer(kPiece);
  std::uint64_t done = 0;
  while (done < length && !output.failed()) {
    if (stopRequested()) return stop(" >> Conversion stopped; the download file was not written ..Exit.\r\n");
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
    int error = 0;
    if (!source.read(offset + done, buffer.data(), n, error)) {
      return stop(textOf(" >> Cannot read input file [%s] ..Exit.\r\n", in_.inputPath.c_str()) +
                  reasonLine(in_.inputPath, error == ENODATA ? "the file became shorter while it was read"
                                                             : std::strerror(error)));
    }
    const std::size_t whole = static_cast<std::size_t>(format::roundUp(static_cast<std::int32_t>(n), block));
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin() + static_cast<std::ptrdiff_t>(whole), 0);
    output.write(buffer.data(), whole);
    done += n;
  }
  if (!output.commit()) return stop(writeFailure(output));
  progress(" >> All Process is Done !!!!\r\n");
  return ConversionStatus::Done;
}

}  // namespace

ConversionStatus convert(const ConversionInputs& inputs, const ReportSink& report) {
  return Conversion(inputs, report).run();
}

}  // namespace vantor::headergen
