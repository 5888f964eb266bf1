#include "headergen/conversion.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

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
  ConversionStatus refuseOverwrite(const std::string& path) {
    return stop(textOf(" >> Input file would be overwritten [%s] ..Exit.\r\n", path.c_str()));
  }
  ConversionStatus fatal(const char* line) {
    report_(line, ReportKind::Failure);
    return ConversionStatus::Fatal;
  }
  ConversionStatus writeDownloadFile(std::FILE* source, std::uint64_t sourceLength,
                                     std::FILE* output);
  std::string sourcePath_;

  const ConversionInputs& in_;
  const ReportSink& report_;
  std::string imagePath_;
  std::string outputPath_;
  std::uint32_t address_ = 0;
};

ConversionStatus Conversion::run() {
  if (in_.inputPath.empty()) return stop(" >> Cannot open file!\r\n");
  imagePath_ = imagePathFor(in_.inputPath);
  outputPath_ = outputPathFor(in_.inputPath);

  progress(" >> Checking Parameters :\r\n");
  progress(textOf(" >> Convert flag\t\t\t[%s]\r\n", std::string(optionText(in_.option)).c_str()));
  progress(textOf(" >> Input Intel Hex/Bin File\t\t[%s]\r\n", in_.inputPath.c_str()));
  progress(textOf(" >> Output Bin File with Header\t[%s]\r\n", outputPath_.c_str()));
  progress(textOf(" >> Target/Offset Address\t\t[%s]\r\n", in_.addressText.c_str()));

  if (!hasHexPrefix(in_.addressText)) {
    return stop(" >> Enter the Hexdecimal String As Parameter....\r\n");
  }
  address_ = addressValue(in_.addressText);

  // The input ending in "bin" (HEX options) or "hdr" would be destroyed by what it gives.
  if (in_.convert && sameFile(in_.inputPath, imagePath_)) return refuseOverwrite(imagePath_);
  if (sameFile(in_.inputPath, outputPath_)) return refuseOverwrite(outputPath_);

  sourcePath_ = in_.inputPath;
  if (in_.convert) {
    const ImageFileResult image = buildImageFile(in_.inputPath, imagePath_);
    if (!image.ok()) return stop(image.failure);
    progress(textOf(" >> Temp Bin Hex File\t\t[%s][0x%x]\r\n", imagePath_.c_str(), image.length));
    sourcePath_ = imagePath_;
  }

  FilePtr source = openRegularFile(sourcePath_);
  if (!source) return fatal("Error opening input file.\n");
  struct stat info {};
  if (::fstat(::fileno(source.get()), &info) != 0) return fatal("Error opening input file.\n");
  FilePtr output(std::fopen(outputPath_.c_str(), "wb"));
  if (!output) return fatal("Error opening output file.\n");

  const ConversionStatus status =
      writeDownloadFile(source.get(), static_cast<std::uint64_t>(info.st_size), output.get());
  if (status != ConversionStatus::Done) return status;
  if (std::fclose(output.release()) != 0) {
    return stop(textOf(" >> Cannot write output file [%s] ..Exit.\r\n", outputPath_.c_str()));
  }
  progress(" >> All Process is Done !!!!\r\n");
  return ConversionStatus::Done;
}

ConversionStatus Conversion::writeDownloadFile(std::FILE* source, std::uint64_t sourceLength,
                                               std::FILE* output) {
  format::FlashKind kind = format::FlashKind::EFlash;
  std::uint64_t offset = 0;
  if (in_.option == Option::S) {
    kind = in_.flash == FlashSelection::Nand ? format::FlashKind::NandFlash
                                             : format::FlashKind::SerialFlash;
  }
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
  if (std::fseek(source, static_cast<long>(offset), SEEK_SET) != 0) {
    return stop(textOf(" >> Cannot read input file [%s] ..Exit.\r\n", sourcePath_.c_str()));
  }
  if (!format::writeHeaderGenFile(source, output, static_cast<std::int32_t>(length), address_,
                                  kind, in_.port)) {
    return stop(textOf(" >> Cannot write output file [%s] ..Exit.\r\n", outputPath_.c_str()));
  }
  if (std::ferror(source)) {
    return stop(textOf(" >> Cannot read input file [%s] ..Exit.\r\n", sourcePath_.c_str()));
  }
  return ConversionStatus::Done;
}

}  // namespace

ConversionStatus convert(const ConversionInputs& inputs, const ReportSink& report) {
  return Conversion(inputs, report).run();
}

}  // namespace vantor::headergen
