// The generator jobs of the tool panels, as the main panel looks after them. A job may outlive
// the panel that started it: the voice job goes on after the voice data panel's Cancel, and an
// image job that its closing panel asked to stop still ends its current picture. Each runs on a
// runner kept here for the program's life. The program must not end under such a job, so the
// main panel asks here before it quits, asks the jobs to stop, and quits once they have ended.
//
// All calls are made on the panels' thread; none of them waits for a job except the destructor,
// which asks a job still running to stop and waits for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace vantor::common {
class JobRunner;
}
namespace vantor::voicegen {
class VoiceJobSession;
}

namespace vantor::app {

class ToolJobs {
 public:
  explicit ToolJobs(platform::UiServices services);
  ~ToolJobs();
  ToolJobs(const ToolJobs&) = delete;
  ToolJobs& operator=(const ToolJobs&) = delete;

  // The voice job every opening of the voice data panel shares.
  const std::shared_ptr<voicegen::VoiceJobSession>& voice() const { return voice_; }
  // Where every opening of the image files panel runs its job.
  const std::shared_ptr<common::JobRunner>& image() const { return image_; }

  // What still runs, in words for the operator ("a voice conversion job"); empty when nothing.
  std::vector<std::string> running() const;
  // Asks every job to stop: each ends at its next file or picture and cleans up after itself.
  void requestStop();

 private:
  std::shared_ptr<voicegen::VoiceJobSession> voice_;
  std::shared_ptr<common::JobRunner> image_;
};

}  // namespace vantor::app
