// What the voice conversion job needs from its panel, called from the job's thread: the
// message boxes it shows (it waits until each is closed) and what it reports while it runs.
// The voice data panel receives the reports as calls on its own thread (sel_wav_job_link.h);
// `vantor voice` shows them on the terminal; tests record them.
#pragma once

#include "common/message_boxes.h"

namespace vantor::voicegen {

class VoiceJobPanel : public common::MessageBoxes {
 public:
  // The OK button: disabled while the job runs, enabled again after a complete job.
  virtual void setOkEnabled(bool enabled) = 0;
  virtual void setProgress(int percent) = 0;  // 0..100
  // The package and its table are in place; `fileCount` files were converted.
  virtual void jobFinished(int fileCount) = 0;
};

}  // namespace vantor::voicegen
