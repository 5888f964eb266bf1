#include "imagegen/convert_images_job.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "common/c_text.h"
#include "common/hex_text.h"
#include "common/input_file.h"
#include "common/job_paths.h"
#include "common/output_file.h"
#include "common/path_helpers.h"
#include "imagegen/bmp_picture.h"
#include "imagegen/image_file_names.h"
#include "imagegen/image_package.h"
#include "imagegen/image_record.h"
#include "imagegen/image_source_table.h"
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
    if (!checkFiles()) return 0;
    warnAboutNames();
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
    const auto address = common::parseHexAddress(in_.address);
    if (!address) return fail("Address is not a hexadecimal number of 32 bits: \"" + in_.address + "\"");
    address_ = *address;
    return true;
  }

  // Before anything is written: every picture a regular file, and no output one of them or
  // another output (kept record files included).
  bool checkFiles() {
    std::vector<common::JobFile> inputs;
    for (const std::string& picture : in_.pictures) {
      const common::FileError problem = common::inputFileProblem(picture);
      if (problem.failed()) return fail("Image file could not be opened: " + problem.message());
      inputs.push_back({picture, "picture"});
    }
    std::vector<common::JobFile> outputs = {{in_.outputFile, "image data file"},
                                            {sourceTablePath(in_.outputFile), "C source table"}};
    if (!in_.tempFileClean) {
      // A picture listed twice gives the same record twice; that one is written twice.
      std::set<std::string> seen;
      for (const std::string& picture : in_.pictures) {
        const std::string record = recordFilePath(picture);
        if (seen.insert(record).second) outputs.push_back({record, "record file of " + picture});
      }
    }
    const std::string clash = common::checkJobPaths(inputs, outputs);
    return clash.empty() ? true : fail(clash + "\nNothing was written.");
  }

  // Names the C source table would not compile with are pointed out; the job goes on.
  void warnAboutNames() {
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string& picture : in_.pictures) names.emplace_back(pictureName(picture), picture);
    const std::string warning = common::cNameWarning(names, true, "the pictures");
    if (!warning.empty()) panel_.showMessage(MessageKind::Warning, warning);
  }


  // Where the records start in the data file: after the header area and the position table,
  // which are written once every record is known.
  std::uint64_t recordsOffset() const { return format::kHeaderAreaSize + 3 * n_ + 3; }

  // Reads, shows and codes each picture. Its record goes straight into the data file and, with
  // "Temp file clean" off, into its record file (a temporary until the package is in place), so
  // a record is never written only to be read back and removed. The pictures are decoded a
  // little ahead on another thread.
  bool passOne() {
    // A data file that cannot be created is reported after pass 1, as the package is begun.
    if (data_.create(in_.outputFile)) data_.writeZeros(recordsOffset());
    PictureReadAhead pictures(in_.pictures);
    for (std::size_t i = 0; i < n_; ++i) {
      if (panel_.stopRequested()) return false;
      const std::string& path = in_.pictures[i];
      const Picture picture = pictures.next();
      switch (picture.status) {
        case PictureStatus::Ok:
          break;
        case PictureStatus::CannotOpen:
          return fail("Image file could not be opened: " + common::FileError::because(path, picture.problem).message());
        case PictureStatus::CannotDecode:
          return fail("Image file is not a BMP picture that can be read: " + path);
        case PictureStatus::Incomplete:
          return fail("Image file is not a complete BMP picture: " + path + "\n" + picture.problem +
                      "\nNothing was written.");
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
      if (data_.isOpen() && !data_.write(record)) return writeFailed(data_);
      if (!in_.tempFileClean && !keepRecordFile(path, record)) return false;
      lengths_.push_back(static_cast<std::uint32_t>(record.size()));
      panel_.wait(10);
      panel_.setProgress(progressOf(45, i, n_, 0));
    }
    return true;
  }

  bool keepRecordFile(const std::string& picture, std::span<const std::uint8_t> record) {
    auto file = std::make_unique<common::OutputFile>();
    if (!file->create(recordFilePath(picture))) return fail(std::string(kTmpFileFailed) + file->failureText());
    file->write(record);
    // Kept only when the package is complete: no sync yet.
    if (!file->finish(false)) return fail(file->failureText());
    records_.push_back(std::move(file));
    return true;
  }

  // The progress of a step that goes over every record, from `base` to `base` + 5.
  void stepProgress(double base) {
    for (std::size_t i = 0; i < n_; ++i) panel_.setProgress(progressOf(5, i, n_, base));
  }

  // The package's addresses must fit the table before any package file is made.
  bool checkLayout(const ImagePackageLayout& layout) {
    if (!layout.fitsHeader()) return fail("The image data package is too large for a download file");
    const auto overflow = layout.firstOverflow();
    if (!overflow) return true;
    const std::size_t i = overflow->picture;
    return fail(std::string("The image data package does not fit the device's 3-byte addresses: ") +
                in_.pictures[i] + " (picture " + std::to_string(i + 1) + " of " + std::to_string(n_) + ") would " +
                (overflow->end ? "end at " : "start at ") + (in_.nand ? "page " : "address ") + common::hexText(overflow->value) +
                ", past the limit " + common::hexText(kMaxImageAddress) +
                ".\nNothing was written. Leave pictures out or choose a lower start address.");
  }

  bool writeFailed(const common::OutputFile& file) {
    data_.discard();
    table_.discard();
    return fail(file.failureText() + "\nThe image data package was not made.");
  }

  bool packAll() {
    const std::string tablePath = sourceTablePath(in_.outputFile);
    stepProgress(45);  // the record lengths, kept since pass 1
    const ImagePackageLayout layout({address_, in_.nand, in_.uart}, lengths_);
    if (!checkLayout(layout)) return false;
    if (!data_.isOpen()) return fail(std::string(kTmpFileFailed) + data_.failureText());
    if (!table_.create(tablePath)) return fail(std::string(kTmpFileFailed) + table_.failureText());

    std::vector<TablePicture> named;
    for (std::size_t i = 0; i < n_; ++i) named.push_back({in_.pictures[i], lengths_[i]});
    table_.writeText(enumText(named));
    stepProgress(50);
    table_.writeText(fileInfoText(in_.pictures));
    table_.writeText(filePosOpening());
    stepProgress(55);
    data_.overwrite(0, format::serialize(layout.header()));
    data_.overwrite(format::kHeaderAreaSize, layout.positionTable());
    if (data_.failed()) return writeFailed(data_);

    if (!passThree(layout)) return false;

    data_.writeZeros(static_cast<std::size_t>(layout.zeroFill()));
    table_.writeText(filePosClosing());
    if (panel_.stopRequested()) return false;
    // Both synced before the stop is looked at once more: a stop while the disk catches up still
    // leaves nothing, as the temporaries go with the job.
    if (!table_.finish() || !data_.finish()) return writeFailed(data_.failed() ? data_ : table_);
    if (panel_.stopRequested()) return false;
    if (!common::OutputFile::commitAll({&table_, &data_})) return writeFailed(data_.failed() ? data_ : table_);
    std::string kept;
    if (!in_.tempFileClean) {
      for (auto& record : records_) {
        if (!record->commit()) return fail(record->failureText() + "\nThe image data package is complete.");
      }
      kept = "\nRecord files: kept beside the pictures";
    }
    panel_.setOkEnabled(true);
    panel_.setProgress(100);
    panel_.showMessage(MessageKind::Info, "Finish up converting!!\n\n" + std::to_string(n_) +
                                              " file(s) has been converted to \"" + in_.outputFile + "\"" +
                                              "\n\nImage data file: " + common::AbsolutePath(in_.outputFile) +
                                              "\nC source table: " + common::AbsolutePath(tablePath) + kept);
    return true;
  }

  // Reads each record back from the data file, draws it, waits the display speed (all this only
  // where there is a preview) and writes its line of the C source table.
  bool passThree(const ImagePackageLayout& layout) {
    const bool preview = panel_.showsPreview();
    std::uint64_t offset = recordsOffset();
    for (std::size_t i = 0; i < n_; ++i) {
      if (panel_.stopRequested()) return false;
      if (preview && !showRecord(offset, lengths_[i])) return false;
      offset += lengths_[i];
      table_.writeText(filePosLine(i, layout.startAddresses()[i], i + 1 == n_));
      if (table_.failed()) return writeFailed(table_);
      panel_.setProgress(progressOf(35, i, n_, 60));
    }
    return true;
  }

  // Draws the record of `length` bytes at `offset` in the data file, and erases it after the
  // display speed.
  bool showRecord(std::uint64_t offset, std::uint32_t length) {
    if (recordBytes_.size() < length) recordBytes_.resize(length);
    const std::span<std::uint8_t> record(recordBytes_.data(), length);
    if (const int error = data_.readAt(offset, record); error != 0) {
      const std::string reason = common::FileError::ofErrno(data_.tempPath(), error, "cannot be read back").message();
      data_.discard();
      table_.discard();
      return fail(std::string(kTmpFileFailed) + reason);
    }
    panel_.drawRecord(record);
    panel_.wait(displaySpeed_);
    panel_.eraseRecord(record[0], record[1]);
    return true;
  }

  ImageJobPanel& panel_;
  ImageJobInputs in_;
  std::size_t n_ = 0;
  int displaySpeed_ = 0;
  std::uint32_t address_ = 0;
  std::vector<std::uint32_t> lengths_;  // of the records made in pass 1
  std::vector<std::uint8_t> recordBytes_;  // the record being coded or drawn
  // Declared before the package files, so they go after them.
  std::vector<std::unique_ptr<common::OutputFile>> records_;
  common::OutputFile data_;
  common::OutputFile table_;
};

}  // namespace

int ConvertImagesThread(ImageJobPanel& panel) { return ConvertImagesJob(panel).run(); }

}  // namespace vantor::imagegen
