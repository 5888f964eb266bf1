// What the image conversion job needs from its panel. The image files panel implements it with
// its controls; the command line implements it without preview and without waits; tests
// implement it to watch the job.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QImage;

namespace vantor::imagegen {

// The panel's settings, copied once when the job starts.
struct ImageJobInputs {
  std::vector<std::string> pictures;  // the "Dir" column, in list order
  std::string address = "0";          // hexadecimal
  std::string displaySpeed = "100";   // milliseconds
  bool tempFileClean = true;
  std::string outputFile = "Image.hdr";
  bool nand = false;  // "Flash Select": Serial or NAND
  bool uart = false;  // "Port Select": USB or UART
};

enum class MessageKind { Info, Warning, Error };

class ImageJobPanel {
 public:
  virtual ~ImageJobPanel() = default;

  virtual ImageJobInputs inputs() = 0;
  virtual void setOkEnabled(bool enabled) = 0;
  virtual void setProgress(int percent) = 0;  // 0..100
  // Shows a message with an OK button; returns when the operator has closed it. After a
  // warning the job goes on.
  virtual void showMessage(MessageKind kind, const std::string& text) = 0;

  // Preview points; the command line does nothing here.
  // False when there is no preview to draw in: the job then does not read the records back.
  virtual bool showsPreview() const { return true; }
  virtual void showPicture(const QImage* picture) = 0;  // null clears the preview
  // Repaints the empty preview and draws the record, decoded (see record_preview.h).
  virtual void drawRecord(std::span<const std::uint8_t> record) = 0;
  // Paints the preview's background colour (as it was before the job showed anything) over
  // the record's area again.
  virtual void eraseRecord(int width, int height) = 0;
  // Waits, or returns early when the job is asked to stop.
  virtual void wait(int milliseconds) = 0;

  // True once the panel is going away; the job then ends at the next picture or wait.
  virtual bool stopRequested() = 0;
};

}  // namespace vantor::imagegen
