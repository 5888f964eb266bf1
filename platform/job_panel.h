// What the tool panels that start a conversion job with OK share (the voice data panel and the
// image files panel): the "Address" edit with its caption and "0x" (letters shown in upper
// case) at the top, the "Flash Select" and "Port Select" groups with their radio pairs at the
// right, and the keys: Enter outside a push button is OK while OK is enabled, Esc is Cancel.
#pragma once

#include "platform/dialog.h"
#include "platform/panel_support.h"

namespace vantor::platform {

// The OK button's id.
inline constexpr int IDOK = 1;

class CJobPanel : public CDialog {
 public:
  using CDialog::CDialog;

 protected:
  // OK's handler: takes the fields and starts the job.
  virtual void OnStartJob() = 0;

  void addAddressBlock(int editId);
  // The two group boxes, then the four radio buttons above them.
  void addFlashPortBlock();
  void keyPressEvent(QKeyEvent* e) override;

  FlashPortRadios m_radios{*this};
};

}  // namespace vantor::platform
