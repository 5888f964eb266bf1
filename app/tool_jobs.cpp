#include "app/tool_jobs.h"

#include "common/job_runner.h"
#include "voicegen/sel_wav_job_link.h"

namespace vantor::app {

ToolJobs::ToolJobs(platform::UiServices services)
    : voice_(std::make_shared<voicegen::VoiceJobSession>(services)), image_(std::make_shared<common::JobRunner>()) {}

// The main panel lets every job end before it closes, so normally nothing runs any more; a job
// that still does is asked to stop and waited for as its session and runner go.
ToolJobs::~ToolJobs() = default;

std::vector<std::string> ToolJobs::running() const {
  std::vector<std::string> out;
  if (voice_->running()) out.emplace_back("a voice conversion job");
  if (image_->running()) out.emplace_back("an image conversion job");
  return out;
}

void ToolJobs::requestStop() {
  voice_->requestStop();
  image_->requestStop();
}

}  // namespace vantor::app
