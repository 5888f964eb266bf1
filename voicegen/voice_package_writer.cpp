/*
 * Writes the voice data package and its C table source from the encoded files. PackageWriter first
 * opens each encoded file only to learn its length and checks those lengths against the 3-byte
 * limit, then creates both outputs, writes the table source's enum and file-info parts, the header
 * with the position table, and the streams with their FilePos lines, and commits both files
 * together. The header and table are built from the lengths measured first, so each stream is read
 * again and must still have that length. A failure discards both outputs with a message; a stop
 * discards them without one.
 */
#include "voicegen/voice_package_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/hex_text.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/path_helpers.h"
#include "voicegen/voice_package.h"
#include "voicegen/voice_table_source.h"

namespace vantor::voicegen {
namespace {

// An encoded file opened for reading, with its length; closed when it goes away.
class EncodedFile {
 public:
  explicit EncodedFile(const std::string& path) {
    common::FileError error;
    // fd_ stays negative when the open fails; reason_ then holds why.
    fd_ = common::openInputFile(path, &error, &length_);
    reason_ = error.reason();
  }
  ~EncodedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  EncodedFile(const EncodedFile&) = delete;
  EncodedFile& operator=(const EncodedFile&) = delete;
  bool isOpen() const { return fd_ >= 0; }
  const std::string& reason() const { return reason_; }
  std::uint64_t length() const { return length_; }
  // Bytes read (fewer than `size` only at the end), -1 on an error.
  long long read(void* buffer, std::size_t size) {
    const long long n = common::readUpTo(fd_, buffer, size);
    // errno is read straight after the failing read, before any other call can change it.
    if (n < 0) reason_ = std::strerror(errno);
    return n;
  }

 private:
  std::string reason_;
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

// Holds references to the settings and encoded paths, so both must outlive run(); it uses only the
// first n_ rows, one per encoded path.
class PackageWriter {
 public:
  PackageWriter(const VoiceJobSettings& s, std::uint32_t start, const std::vector<std::string>& enc,
                common::MessageBoxes& boxes, const std::atomic<bool>* stop, VoiceJobPanel* panel)
      : s_(s), enc_(enc), boxes_(boxes), stop_(stop), panel_(panel), n_(enc.size()) {
    options_.start = start;
    options_.nand = s.FlashNand;
    options_.uart = s.PortUart;
    options_.save = s.SaveFreqNbit;
  }

  bool run() {
    if (!measureStreams() || !fits()) return false;
    // The outputs go to the folder of the last used row's WAV file unless the output name is
    // absolute.
    const VoiceOutputPaths paths = voiceOutputPaths(s_.Waves[n_ - 1].path, s_.OutputName);
    if (!package_.create(paths.package)) return fail(std::string(kTmpFileMessage) + package_.failureText());
    if (!table_.create(paths.table)) return fail(std::string(kTmpFileMessage) + table_.failureText());
    if (!(writeEnum() && writeFileInfo() && writeTableAndHeader() && writeStreams())) return false;
    // The tail fill counts the header area, table and streams already written.
    package_.writeZeros(voiceTailFill(package_.length(), options_));
    table_.writeText(tableEnd());
    if (stopped()) return false;
    // Both files are committed as one step; writeFailed names whichever of them failed.
    if (!common::OutputFile::commitAll({&table_, &package_})) return writeFailed();
    return true;
  }

 private:
  std::string title(std::size_t i) const { return common::GetPathTitle(s_.Waves[i].path, true); }
  bool last(std::size_t i) const { return i + 1 == n_; }
  bool stopped() const { return stop_ != nullptr && stop_->load(); }
  void progress(int position) const {
    if (panel_ != nullptr) panel_->setProgress(position);
  }

  // Every failure gives both files up: neither appears, an earlier package stays as it was.
  bool fail(const std::string& message) {
    package_.discard();
    table_.discard();
    boxes_.showMessage(message);
    return false;
  }

  bool writeFailed() {
    // The package's failure is reported first when both failed.
    const common::OutputFile& bad = package_.failed() ? package_ : table_;
    return fail(bad.failureText() + "\nThe voice data package was not made.");
  }
  // A stop gives both files up silently; a failed write on either becomes a message that gives
  // both up.
  bool checkWrites() {
    if (stopped()) {
      package_.discard();
      table_.discard();
      return false;
    }
    return package_.failed() || table_.failed() ? writeFailed() : true;
  }

  bool failEncoded(std::size_t i, const std::string& reason) {
    return fail(std::string(kTmpFileMessage) + "The encoded file of " + s_.Waves[i].path + " cannot be read: " +
                common::FileError::because(enc_[i], reason).message());
  }

  bool measureStreams() {
    for (std::size_t i = 0; i < n_; ++i) {
      // Each file closes again at the end of its iteration; writeStreams opens it a second time.
      EncodedFile file(enc_[i]);
      if (!file.isOpen()) return failEncoded(i, file.reason());
      lengths_.push_back(file.length());
    }
    return true;
  }

  // The 3-byte fields of the position table and of FilePos must hold every entry.
  bool fits() {
    const auto overflow = findVoiceOverflow(lengths_, options_);
    if (!overflow) return true;
    const std::size_t i = overflow->file;
    const char* unit = options_.nand ? "sector" : "address";
    // Rows are numbered from 1 in the message, and the unit word tells bytes from sectors.
    return fail("The voice data package does not fit the device's 3-byte addresses: " +
                common::GetPathFileName(s_.Waves[i].path, false) + " (file " + std::to_string(i + 1) + " of " +
                std::to_string(n_) + ", " + s_.Waves[i].path + ") would " + (overflow->end ? "end at " : "start at ") +
                unit + " " + common::hexText(overflow->value) + ", past the limit " + common::hexText(kMaxVoiceAddress) +
                ".\nNothing was written. Leave files out or choose a lower start address.");
  }

  bool writeEnum() {
    table_.writeText(tableEnumHead());
    for (std::size_t i = 0; i < n_; ++i) {
      // last(i) marks the final entry, so the line builder can end the list differently.
      table_.writeText(tableEnumLine(title(i), last(i)));
      progress(80);
    }
    return checkWrites();
  }

  bool writeFileInfo() {
    table_.writeText(tableFileInfoHead());
    for (std::size_t i = 0; i < n_; ++i) {
      table_.writeText(tableFileInfoLine(i, title(i), s_.Waves[i].rate, s_.Waves[i].bits, last(i)));
      progress(85);
    }
    table_.writeText(tableFilePosHead());
    return checkWrites();
  }

  bool writeTableAndHeader() {
    // Built here from the measured lengths, before any stream is copied, because the header and
    // table precede the streams in the package.
    VoicePositionTable table(n_, options_);
    std::uint64_t streamTotal = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      streamTotal += lengths_[i];
      table.add(lengths_[i], s_.Waves[i].rate, s_.Waves[i].bits);
      progress(90);
    }
    // Kept so writeStreams can start its own cursor at the same point and give FilePos the same
    // addresses as the table.
    tableLength_ = static_cast<std::uint32_t>(table.bytes().size());
    const format::HeaderArea header = format::serialize(
        voicePackageHeader(options_, tableLength_, streamTotal, table.endCursor()));
    package_.write(header.data(), header.size());
    package_.write(table.bytes().data(), table.bytes().size());
    return checkWrites();
  }

  bool writeStreams() {
    // A fresh cursor with the same options repeats the placement of writeTableAndHeader, one entry
    // per non-empty stream.
    VoiceCursor cursor(options_, tableLength_);
    std::vector<char> buffer(1024);
    // NAND reads whole sectors of 512 bytes; the buffer holds 1024 for the other case.
    const std::size_t chunk = options_.nand ? 512 : 1024;
    for (std::size_t i = 0; i < n_; ++i) {
      EncodedFile file(enc_[i]);
      if (!file.isOpen()) return failEncoded(i, file.reason());
      if (lengths_[i] > 0) {
        const VoiceEntry e = cursor.place(lengths_[i]);
        table_.writeText(tableFilePosLine(i, e.textAddress, e.textSize, last(i)));
      }
      // Exactly the length the table counts on; a file that changed meanwhile is an error.
      std::uint64_t copied = 0;
      for (;;) {
        const long long got = file.read(buffer.data(), chunk);
        if (got < 0) {
          return fail("Could not read \"" + enc_[i] + "\": " + file.reason() +
                      "\nThe voice data package was not made.");
        }
        if (got == 0) break;
        // A stop in the middle of a stream discards both files through checkWrites.
        if (stopped()) return checkWrites();
        copied += static_cast<std::uint64_t>(got);
        // A failed write ends the copy; checkWrites below reports it, so the length check is
        // skipped for it.
        if (!package_.write(buffer.data(), static_cast<std::size_t>(got))) break;
      }
      if (!package_.failed() && copied != lengths_[i]) {
        return fail("The encoded file \"" + enc_[i] + "\" changed while the package was written.\n"
                    "The voice data package was not made.");
      }
      // Pads each NAND stream to a sector boundary, as the cursor advanced in whole sectors.
      if (options_.nand) package_.writeZeros(nandSectorFill(package_.length()));
      if (!checkWrites()) return false;
      progress(100);
    }
    return true;
  }

  const VoiceJobSettings& s_;
  const std::vector<std::string>& enc_;
  common::MessageBoxes& boxes_;
  const std::atomic<bool>* stop_;
  VoiceJobPanel* panel_;
  std::size_t n_;
  VoicePackageOptions options_;
  std::vector<std::uint64_t> lengths_;
  std::uint32_t tableLength_ = 0;
  common::OutputFile package_;
  common::OutputFile table_;
};

}  // namespace

VoiceOutputPaths voiceOutputPaths(const std::string& lastEncodedPath, const std::string& outputName) {
  VoiceOutputPaths paths;
  // A name starting with '/' is used as it stands; any other is joined to the folder of
  // `lastEncodedPath`.
  if (!outputName.empty() && outputName[0] == '/') {
    paths.package = outputName;
  } else {
    const common::PathParts parts = common::SplitPath(lastEncodedPath);
    paths.package = parts.drive + parts.folder + outputName;
  }
  const std::size_t dot = paths.package.find_last_of('.');
  // The table source takes the package name up to its last dot plus "h": TAVO_DATA.HDR gives
  // TAVO_DATA.h.
  paths.table = (dot == std::string::npos ? std::string() : paths.package.substr(0, dot + 1)) + "h";
  return paths;
}

bool writeVoicePackage(const VoiceJobSettings& settings, std::uint32_t start,
                       const std::vector<std::string>& encodedPaths, common::MessageBoxes& boxes,
                       const std::atomic<bool>* stop, VoiceJobPanel* panel) {
  // No encoded paths, or more than there are rows, returns false without a message.
  if (encodedPaths.empty() || encodedPaths.size() > settings.Waves.size()) return false;
  return PackageWriter(settings, start, encodedPaths, boxes, stop, panel).run();
}

}  // namespace vantor::voicegen
