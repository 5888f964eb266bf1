/*
 * Writes the entries an Inspection has read out as files in a folder. extractPackage makes the
 * folder and picks the path by package kind. Each voice stream is copied into a scratch folder,
 * decoded by the loaded codec with standard output silenced, read back as 16-bit little-endian
 * samples and written as WAV. Each image record is drawn in memory and written as PNG. An entry
 * that fails adds a line to failures and the loop moves on to the next; each success adds a line
 * to written.
 */
#include "common/output_file.h"
#include "inspect/extraction.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "codec/codec_library.h"
#include "common/path_helpers.h"
#include "inspect/picture_files.h"

namespace vantor::inspect {
namespace {

namespace fs = std::filesystem;

// The codec's failure reports: shown on standard error, then freed as the codec asks.
void showCodecReport(char* text, int) {
  // The text is printed as given, with no newline added.
  if (text == nullptr) return;
  std::fprintf(stderr, "libtavo100.so: %s", text);
  free(text);
}

// Keeps the Decoder's "4-bit decoding..." off standard output, where the report goes.
class QuietStdout {
 public:
  // Flushes first so that text already buffered reaches the real output, then points descriptor 1
  // at /dev/null and keeps a copy for the destructor; if dup or open fails, output is left
  // unchanged.
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDOUT_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

// Names already taken in this folder by this extraction.
class NamePool {
 public:
  // The bare title is used first; a clash appends the entry index, e.g. two entries titled HELLO
  // at indexes 0 and 5 give HELLO.wav and HELLO-5.wav.
  std::string take(const std::string& title, std::size_t index, const std::string& extension) {
    std::string name = title + extension;
    if (used_.count(name) != 0) name = title + "-" + std::to_string(index) + extension;
    used_.insert(name);
    return name;
  }

 private:
  std::set<std::string> used_;
};

// A file that cannot be opened reads as empty, which the caller turns into zero samples.
std::vector<std::uint8_t> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private folder for the codec's input and output files, removed when done.
class ScratchFolder {
 public:
  // mkdtemp fills in the X characters and creates the folder; on failure path_ stays empty, which
  // the caller checks.
  explicit ScratchFolder(const std::string& inside) {
    std::string pattern = inside + "/.vantor-inspect-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The codec is loaded once for all entries, and each stream reuses the same scratch file names,
// overwriting the ones from the entry before.
void extractVoices(std::span<const std::uint8_t> file, const Inspection& in, const std::string& folder,
                   const std::string& codecFile, ExtractionResult& result) {
  std::string error;
  const auto codec = codec::CodecLibrary::load(error, codecFile);
  if (!codec || codec->decoder() == nullptr) {
    result.failures.push_back("cannot load the codec library " + codecFile + ": " +
                              (codec ? std::string("it has no Decoder") : error));
    return;
  }
  ScratchFolder scratch(folder);
  if (scratch.path().empty()) {
    result.failures.push_back("cannot make a scratch folder in " + folder);
    return;
  }
  NamePool names;
  for (const VoiceEntryView& e : in.voices) {
    const std::string label = "file " + std::to_string(e.index) + " (" + e.name + ")";
    // An empty entry skips decoding and still gets a WAV file with no samples.
    if (!e.empty && !e.inFile) {
      result.failures.push_back(label + ": its stream runs past the end of the file");
      continue;
    }
    if (e.bits != 3 && e.bits != 4) {
      result.failures.push_back(label + ": " + std::to_string(e.bits) + " bits per code is not a coding of the codec");
      continue;
    }
    // The rate must fit the WAV header's 32-bit field, which the cast below relies on.
    if (e.rate <= 0 || e.rate > 0xFFFFFFFFLL) {
      result.failures.push_back(label + ": the table gives no usable sampling rate");
      continue;
    }
    std::vector<std::int16_t> samples;
    if (!e.empty) {
      const std::string encoded = scratch.path() + "/stream.enc";
      const std::string decoded = scratch.path() + "/stream.pcm";
      // inFile has already placed the whole stream inside the file, so this subspan stays in
      // bounds.
      if (std::string failure; !common::writeWholeFile(encoded, file.subspan(e.fileOffset, e.length), &failure)) {
        result.failures.push_back(label + ": " + failure);
        continue;
      }
      int status;
      {
        const QuietStdout quiet;
        status = codec->decode(e.bits == 3 ? "-3" : "-4", encoded, decoded, showCodecReport);
      }
      if (status != 0) {
        result.failures.push_back(label + ": the codec's Decoder failed");
        continue;
      }
      const std::vector<std::uint8_t> pcm = readWhole(decoded);
      // Two bytes per sample, low byte first, e.g. 0x34 0x12 give 0x1234; an odd last byte is
      // dropped.
      samples.resize(pcm.size() / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
      }
    }
    const std::string name =
        names.take(plainFileTitle(e.name, "voice" + std::to_string(e.index)), e.index, ".wav");
    const std::string path = folder + "/" + name;
    if (std::string failure; !common::writeWholeFile(path, encodeWav(static_cast<std::uint32_t>(e.rate), samples), &failure)) {
      result.failures.push_back(label + ": " + failure);
      continue;
    }
    result.written.push_back(path + ": " + std::to_string(samples.size()) + " samples at " + std::to_string(e.rate) +
                             " Hz, " + std::to_string(e.bits) + " bits per code");
  }
}

void extractImages(std::span<const std::uint8_t> file, const Inspection& in, const std::string& folder,
                   ExtractionResult& result) {
  NamePool names;
  for (const ImageEntryView& e : in.images) {
    const std::string label = "picture " + std::to_string(e.index);
    if (!e.inFile || e.width == 0 || e.height == 0) {
      result.failures.push_back(label + ": its record does not lie whole in the file");
      continue;
    }
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = drawImageRecord(file.subspan(e.fileOffset, e.length), width, height);
    const std::string name =
        names.take(plainFileTitle(e.name, "image" + std::to_string(e.index)), e.index, ".png");
    const std::string path = folder + "/" + name;
    if (std::string failure; !common::writeWholeFile(path, encodePng(width, height, rgb), &failure)) {
      result.failures.push_back(label + ": " + failure);
      continue;
    }
    result.written.push_back(path + ": " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
}

}  // namespace

std::string plainFileTitle(const std::string& name, const std::string& fallback) {
  std::string title = common::GetPathTitle(name, false);
  for (char& c : title) {
    // Control bytes, DEL and both slashes become '_', so nothing left can name a subfolder.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\') c = '_';
  }
  // '.' and '..' would name the folder or its parent, so they fall back like an empty title.
  if (title.empty() || title == "." || title == "..") return fallback;
  return title;
}

ExtractionResult extractPackage(std::span<const std::uint8_t> file, const Inspection& inspection,
                                const std::string& folder, const std::string& codecFile) {
  ExtractionResult result;
  std::error_code error;
  fs::create_directories(folder, error);
  // The error from create_directories is not read; is_directory decides, which also accepts a
  // folder that already exists.
  if (!fs::is_directory(folder)) {
    result.failures.push_back("cannot make the folder " + folder);
    return result;
  }
  if (inspection.kind == PackageKind::Voice) extractVoices(file, inspection, folder, codecFile, result);
  if (inspection.kind == PackageKind::Image) extractImages(file, inspection, folder, result);
  return result;
}

}  // namespace vantor::inspect
