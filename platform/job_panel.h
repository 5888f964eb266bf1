// What the tool panels that start a conversion job with OK share (the voice data panel and the
// image files panel): the "Address" edit with its caption and "0x" (letters shown in upper
// case) at the top, the "Flash Select" and "Port Select" groups with their radio pairs at the
// right, and the keys: Enter outside a push button is OK while OK is enabled, Esc is Cancel.
// Files come into the list from the file dialog or dropped on the list, and both are checked the
// same way. The panels remember (platform/panel_settings.h) the folder the files came from last,
// and the choices they share: address, "Temp file clean", output file name, Flash and Port.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/panel_settings.h"
#include "platform/panel_support.h"

namespace vantor::platform {

// The OK button's id.
inline constexpr int IDOK = 1;

class CJobPanel : public CDialog {
 public:
  // `settingsGroup`: where the panel's choices are remembered.
  CJobPanel(int cx, int cy, int pointSize, UiServices services, const char* settingsGroup);

 protected:
  // OK's handler: takes the fields and starts the job.
  virtual void OnStartJob() = 0;
  // Checks and lists files picked or dropped (the fields are taken from the controls before, and
  // given back after).
  virtual void addFiles(const std::vector<std::string>& paths) = 0;

  void addAddressBlock(int editId);
  // The two group boxes, then the four radio buttons above them.
  void addFlashPortBlock();
  void keyPressEvent(QKeyEvent* e) override;

  // AddFiles: the several-files dialog with `title` and `filter`, opened in the folder files came
  // from last.
  void pickFiles(const char* title, const char* filter);
  // Files dropped on `list` (an item view) are added as picked ones are.
  void takeDroppedFiles(QWidget* list);

  // The shared choices the last opening left, over the panel's defaults; and storing them.
  void restoreJobChoices(std::string& address, int& tempFileClean, std::string& outputFile);
  void keepJobChoices(const std::string& address, int tempFileClean, const std::string& outputFile);

  FlashPortRadios m_radios{*this};
  PanelSettings m_settings;

 private:
  // Lists what was picked or dropped (nothing: cancelled), then gives the fields to the controls.
  void listFiles(const std::vector<std::string>& paths);
};

}  // namespace vantor::platform
