#include "voicegen/voice_package_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/path_helpers.h"
#include "common/voice_panel_notify.h"
#include "common/output_file.h"
#include "voicegen/voice_package.h"
#include "voicegen/voice_table_source.h"

namespace vantor::voicegen {
namespace {

// A decimal text read as a number the way the table expects it: leading digits after an
// optional sign; no digits give 0.
std::int64_t numberOf(const std::string& text) {
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : v;
}

const std::string& textAt(const std::vector<std::string>& list, std::size_t i) {
  static const std::string empty;
  return i < list.size() ? list[i] : empty;
}

// An encoded file opened for reading; closed when it goes away.
class EncodedFile {
 public:
  explicit EncodedFile(const std::string& path) : file_(std::fopen(path.c_str(), "rbe")) {}
  ~EncodedFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  EncodedFile(const EncodedFile&) = delete;
  EncodedFile& operator=(const EncodedFile&) = delete;
  bool isOpen() const { return file_ != nullptr; }
  std::uint64_t length() const {
    const long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  std::size_t read(void* buffer, std::size_t size) { return std::fread(buffer, 1, size, file_); }
  bool readFailed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
};

class PackageWriter {
 public:
  PackageWriter(const VoiceJobSettings& s, std::uint32_t start, const std::vector<std::string>& enc,
                common::MessageBoxes& boxes)
      : s_(s), enc_(enc), boxes_(boxes), n_(enc.size()) {
    options_.start = start;
    options_.nand = s.FlashNand != 0;
    options_.uart = s.PortUart != 0;
    options_.save = s.SaveFreqNbit != 0;
  }

  bool run() {
    const VoiceOutputPaths paths = voiceOutputPaths(enc_.back(), s_.OutputName);
    if (!package_.create(paths.package)) return fail(kTmpFileMessage);
    if (!table_.create(paths.table)) return fail(kTmpFileMessage);
    return writeEnum() && writeFileInfo() && writeTableAndHeader() && writeStreams() && finish();
  }

 private:
  std::string title(std::size_t i) const { return common::GetPathTitle(s_.WavPaths[i], true); }
  bool last(std::size_t i) const { return i + 1 == n_; }
  static void progress(int position) { common::PostToVoicePanel(VOICE_JOB_PROGRESS, position); }

  bool fail(const std::string& message) {
    package_.close();
    table_.close();
    boxes_.showMessage(message);
    return false;
  }

  // A write that failed leaves a package that must not reach a device: both files go.
  bool writeFailed() {
    const common::OutputFile& bad = package_.failed() ? package_ : table_;
    const std::string message = "Could not write \"" + bad.path() + "\": " +
                                std::strerror(bad.error()) +
                                "\nThe voice data package was not made.";
    package_.close();
    table_.close();
    ::unlink(package_.path().c_str());
    ::unlink(table_.path().c_str());
    boxes_.showMessage(message);
    return false;
  }
  bool checkWrites() { return package_.failed() || table_.failed() ? writeFailed() : true; }

  bool writeEnum() {
    table_.writeText(tableEnumHead());
    for (std::size_t i = 0; i < n_; ++i) {
      if (!EncodedFile(enc_[i]).isOpen()) return fail(kTmpFileMessage);
      table_.writeText(tableEnumLine(title(i), last(i)));
      progress(80);
    }
    return checkWrites();
  }

  bool writeFileInfo() {
    table_.writeText(tableFileInfoHead());
    for (std::size_t i = 0; i < n_; ++i) {
      table_.writeText(tableFileInfoLine(i, title(i), textAt(s_.FreqTexts, i),
                                         textAt(s_.NbitTexts, i), last(i)));
      progress(85);
    }
    table_.writeText(tableFilePosHead());
    return checkWrites();
  }

  bool writeTableAndHeader() {
    VoicePositionTable table(n_, options_);
    std::uint64_t streamTotal = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      EncodedFile file(enc_[i]);
      if (!file.isOpen()) return fail(kTmpFileMessage);
      const std::uint64_t length = file.length();
      streamTotal += length;
      table.add(length, numberOf(textAt(s_.FreqTexts, i)), numberOf(textAt(s_.NbitTexts, i)));
      progress(90);
    }
    tableLength_ = static_cast<std::uint32_t>(table.bytes().size());
    const format::HeaderArea header = format::serialize(
        voicePackageHeader(options_, tableLength_, streamTotal, table.endCursor()));
    package_.write(header.data(), header.size());
    package_.write(table.bytes().data(), table.bytes().size());
    return checkWrites();
  }

  bool writeStreams() {
    VoiceCursor cursor(options_, tableLength_);
    std::vector<char> buffer(1024);
    const std::size_t chunk = options_.nand ? 512 : 1024;
    for (std::size_t i = 0; i < n_; ++i) {
      {
        EncodedFile file(enc_[i]);
        if (!file.isOpen()) return fail(kTmpFileMessage);
        const std::uint64_t length = file.length();
        if (length > 0) {
          const VoiceEntry e = cursor.place(length);
          table_.writeText(tableFilePosLine(i, e.textAddress, e.textSize, last(i)));
        }
        while (const std::size_t got = file.read(buffer.data(), chunk)) {
          if (!package_.write(buffer.data(), got)) break;
        }
        if (file.readFailed()) {
          return fail("Could not read \"" + enc_[i] + "\".\nThe voice data package is incomplete.");
        }
        if (options_.nand) package_.writeZeros(nandSectorFill(package_.length()));
        if (!checkWrites()) return false;
      }
      if (s_.TempFileClean != 0) ::unlink(enc_[i].c_str());
      progress(100);
    }
    return true;
  }

  bool finish() {
    package_.writeZeros(voiceTailFill(package_.length(), options_));
    table_.writeText(tableEnd());
    const bool tableOk = table_.close();
    const bool packageOk = package_.close();
    return tableOk && packageOk ? true : writeFailed();
  }

  const VoiceJobSettings& s_;
  const std::vector<std::string>& enc_;
  common::MessageBoxes& boxes_;
  std::size_t n_;
  VoicePackageOptions options_;
  std::uint32_t tableLength_ = 0;
  common::OutputFile package_;
  common::OutputFile table_;
};

}  // namespace

VoiceOutputPaths voiceOutputPaths(const std::string& lastEncodedPath, const std::string& outputName) {
  VoiceOutputPaths paths;
  const common::PathParts parts = common::SplitPath(lastEncodedPath);
  paths.package = parts.drive + parts.folder + outputName;
  const std::size_t dot = paths.package.find_last_of('.');
  paths.table = (dot == std::string::npos ? std::string() : paths.package.substr(0, dot + 1)) + "h";
  return paths;
}

bool writeVoicePackage(const VoiceJobSettings& settings, std::uint32_t start,
                       const std::vector<std::string>& encodedPaths, common::MessageBoxes& boxes) {
  if (encodedPaths.empty() || encodedPaths.size() > settings.WavPaths.size()) return false;
  return PackageWriter(settings, start, encodedPaths, boxes).run();
}

}  // namespace vantor::voicegen
