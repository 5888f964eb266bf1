#include "app/tool_jobs.h"

#include "imagegen/sel_img_job_link.h"
#include "voicegen/sel_wav_job_link.h"

namespace vantor::app {

ToolJobs::ToolJobs(platform::UiServices services)
    : voice_(std::make_shared<voicegen::VoiceJobSession>(services)) {}

ToolJobs::~ToolJobs() {
  // The main panel lets every job end before it closes, so normally nothing runs any more.
  // Should a job still run (the panel was destroyed without closing), it is asked to stop and
  // left to end on its own: waiting here could wait for a box queued to this very thread.
  requestStop();
  for (ImageJob& job : images_) job.worker.detach();
}

void ToolJobs::keepImageJob(std::thread worker, std::shared_ptr<imagegen::SelImgJobLink> link) {
  if (!worker.joinable() || !link) return;
  images_.push_back(ImageJob{std::move(worker), std::move(link)});
  reapImageJobs();
}

void ToolJobs::reapImageJobs() {
  for (auto it = images_.begin(); it != images_.end();) {
    if (it->link->finished()) {
      it->worker.join();  // the job has ended: its thread is leaving
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::string> ToolJobs::running() {
  reapImageJobs();
  std::vector<std::string> out;
  if (voice_->running()) out.emplace_back("a voice conversion job");
  if (!images_.empty()) out.emplace_back("an image conversion job");
  return out;
}

void ToolJobs::requestStop() {
  voice_->requestStop();
  for (ImageJob& job : images_) job.link->requestStop();
}

}  // namespace vantor::app
