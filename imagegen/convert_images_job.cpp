#include "imagegen/convert_images_job.h"

#include <cstdio>
#include <string>

#include "imagegen/bmp_picture.h"
#include "imagegen/image_file_names.h"
#include "imagegen/image_package.h"
#include "imagegen/image_record.h"
#include "imagegen/image_source_table.h"
#include "common/output_file.h"
#include "imagegen/job_files.h"
#include "imagegen/job_settings.h"
#include "imagegen/picture_read_ahead.h"

namespace vantor::imagegen {
namespace {

constexpr const char* kTmpFileFailed = "Tmp File could not be opened !\n";

int progressOf(double factor, std::size_t i, std::size_t n, double base) {
  return static_cast<int>(factor * static_cast<double>(i) / static_cast<double>(n) + base);
}

class ConvertImagesJob {
 public:
  explicit ConvertImagesJob(ImageJobPanel& panel) : panel_(panel) {}

  int run() {
    panel_.setOkEnabled(false);
    in_ = panel_.inputs();
    n_ = in_.pictures.size();
    if (!checkInputs()) {
      panel_.setOkEnabled(true);
      return 0;
    }
    if (!passOne()) return 0;
    panel_.showPicture(nullptr);
    return packAll() ? 1 : 0;
  }

 private:
  bool fail(const std::string& text) {
    panel_.showMessage(MessageKind::Error, text);
    return false;
  }

  bool checkInputs() {
    if (n_ == 0) return fail("No Image Files");
    if (n_ > kMaxPictures) {
      return fail("Too many image files: " + std::to_string(n_) + " (an image data package holds at most " +
                  std::to_string(kMaxPictures) + ")");
    }
    const auto speed = parseDisplaySpeed(in_.displaySpeed);
    if (!speed) return fail("Display speed is not a number of milliseconds: \"" + in_.displaySpeed + "\"");
    displaySpeed_ = *speed;
    const auto address = parseHexAddress(in_.address);
    if (!address) return fail("Address is not a hexadecimal number of 32 bits: \"" + in_.address + "\"");
    address_ = *address;
    return true;
  }

  // Reads, shows and codes each picture into its record file. The pictures are decoded a little
  // ahead on another thread.
  bool passOne() {
    PictureReadAhead pictures(in_.pictures);
    for (std::size_t i = 0; i < n_; ++i) {
      if (panel_.stopRequested()) return false;
      const std::string& path = in_.pictures[i];
      const Picture picture = pictures.next();
      switch (picture.status) {
        case PictureStatus::Ok:
          break;
        case PictureStatus::CannotOpen:
          return fail("Image file could not be opened: " + path);
        case PictureStatus::CannotDecode:
          return fail("Image file is not a BMP picture that can be read: " + path);
        case PictureStatus::TooLarge:
          return fail("Image is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                      " pixels, larger than the 255 x 255 an image record holds: " + path);
        case PictureStatus::Empty:
          return fail("Image has no pixels: " + path);
      }
      panel_.showPicture(&picture.image);
      const std::span<const std::uint8_t> record = encodeRecord(picture.image, recordBytes_);
      if (recordRuns(record) > static_cast<std::size_t>(kMaxRuns)) {
        return fail("Image needs " + std::to_string(recordRuns(record)) +
                    " runs, more than the 21845 an image record holds: " + path);
      }
      const std::string recordPath = recordFilePath(path);
      if (!writeWholeFile(recordPath, record)) return fail("Record file could not be written: " + recordPath);
      lengths_.push_back(static_cast<std::uint32_t>(record.size()));
      panel_.wait(10);
      panel_.setProgress(progressOf(45, i, n_, 0));
    }
    return true;
  }

  // Lengths of all record files, reporting progress after each.
  std::vector<std::uint32_t> recordLengths(double base) {
    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 0; i < n_; ++i) {
      lengths.push_back(lengths_[i]);
      panel_.setProgress(progressOf(5, i, n_, base));
    }
    return lengths;
  }

  bool packAll() {
    const std::string tablePath = sourceTablePath(in_.outputFile);
    if (!data_.create(in_.outputFile)) return fail(kTmpFileFailed);
    if (!table_.create(tablePath)) return fail(kTmpFileFailed);

    const auto enumLengths = recordLengths(45);
    std::vector<TablePicture> named;
    for (std::size_t i = 0; i < n_; ++i) named.push_back({in_.pictures[i], enumLengths[i]});
    table_.writeText(enumText(named));
    for (std::size_t i = 0; i < n_; ++i) panel_.setProgress(progressOf(5, i, n_, 50));
    table_.writeText(fileInfoText(in_.pictures));
    table_.writeText(filePosOpening());

    const ImagePackageLayout layout({address_, in_.nand, in_.uart}, recordLengths(55));
    if (!layout.fitsHeader()) return fail("The image data package is too large for a download file");
    data_.write(format::serialize(layout.header()));
    data_.write(layout.positionTable());

    if (!passThree(layout)) return false;

    data_.writeZeros(static_cast<std::size_t>(layout.zeroFill()));
    table_.writeText(filePosClosing());
    if (!data_.close()) return fail("Image data file could not be written: " + in_.outputFile);
    if (!table_.close()) return fail("C source table could not be written: " + tablePath);
    panel_.setOkEnabled(true);
    panel_.setProgress(100);
    panel_.showMessage(MessageKind::Info, "Finish up converting!!\n\n" + std::to_string(n_) +
                                              " file(s) has been converted to \"" + in_.outputFile + "\"");
    return true;
  }

  // Reads each record file back, draws the record, waits the display speed, and appends the
  // record to the data file. A record file that is gone or no longer holds what pass 1 wrote
  // ends the job, since the position table already counts on its length.
  bool passThree(const ImagePackageLayout& layout) {
    for (std::size_t i = 0; i < n_; ++i) {
      if (panel_.stopRequested()) return false;
      const std::string recordPath = recordFilePath(in_.pictures[i]);
      const auto read = readFileExpecting(recordPath, lengths_[i], recordBytes_);
      if (!read) return fail(kTmpFileFailed);
      if (read->size() != lengths_[i] || read->size() < kRecordHeaderSize) {
        return fail("Record file changed while the package was written: " + recordPath);
      }
      const std::span<const std::uint8_t> record = *read;
      panel_.drawRecord(record);
      panel_.wait(displaySpeed_);
      panel_.eraseRecord(record[0], record[1]);
      table_.writeText(filePosLine(i, layout.startAddresses()[i], i + 1 == n_));
      data_.write(record);
      if (in_.tempFileClean) std::remove(recordPath.c_str());
      panel_.setProgress(progressOf(35, i, n_, 60));
    }
    return true;
  }

  ImageJobPanel& panel_;
  ImageJobInputs in_;
  std::size_t n_ = 0;
  int displaySpeed_ = 0;
  std::uint32_t address_ = 0;
  std::vector<std::uint32_t> lengths_;  // of the records written in pass 1
  std::vector<std::uint8_t> recordBytes_;  // the record being written or read back
  common::OutputFile data_;
  common::OutputFile table_;
};

}  // namespace

int ConvertImagesThread(ImageJobPanel& panel) { return ConvertImagesJob(panel).run(); }

}  // namespace vantor::imagegen
