// The generator jobs of the tool panels, as the main panel looks after them. A job may outlive
// the panel that started it: the voice job goes on after the voice data panel's Cancel, and an
// image job that its closing panel asked to stop still ends its current picture. The program
// must not end under such a job, so the main panel asks here before it quits, asks the jobs to
// stop, and quits once they have ended.
//
// All calls are made on the panels' thread; none of them waits for a job.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui_services.h"

namespace vantor::voicegen {
class VoiceJobSession;
}
namespace vantor::imagegen {
class SelImgJobLink;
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
  // An image job whose panel has closed: its thread is kept until the job has ended.
  void keepImageJob(std::thread worker, std::shared_ptr<imagegen::SelImgJobLink> link);

  // What still runs, in words for the operator ("a voice conversion job"); empty when nothing.
  std::vector<std::string> running();
  // Asks every job to stop: each ends at its next file or picture and cleans up after itself.
  void requestStop();

 private:
  struct ImageJob {
    std::thread worker;
    std::shared_ptr<imagegen::SelImgJobLink> link;
  };
  void reapImageJobs();

  std::shared_ptr<voicegen::VoiceJobSession> voice_;
  std::vector<ImageJob> images_;
};

}  // namespace vantor::app
