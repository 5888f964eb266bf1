/*
 * Reads pictures on a background thread while the caller takes them in path order with next(). A
 * mutex guards the ready queue, and two condition variables let the reader pause when ahead_
 * pictures are waiting and let the taker pause until a batch is ready.
 */
#include "imagegen/picture_read_ahead.h"

#include <algorithm>

namespace vantor::imagegen {

PictureReadAhead::PictureReadAhead(std::vector<std::string> paths, std::size_t ahead)
    : paths_(std::move(paths)), ahead_(std::max<std::size_t>(ahead, 2)), thread_([this] { readAll(); }) {}

PictureReadAhead::~PictureReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  readerMayGo_.notify_one();
  thread_.join();
}

// With ahead_ 8 and 10 paths, the taker waits for 4 pictures, and for 2 once only 2 remain
// untaken.
std::size_t PictureReadAhead::batch() const { return std::min(ahead_ / 2, paths_.size() - taken_); }

Picture PictureReadAhead::next() {
  std::unique_lock lock(mutex_);
  if (ready_.empty()) {
    takerWaits_ = true;
    takerMayGo_.wait(lock, [this] { return ready_.size() >= std::max<std::size_t>(batch(), 1); });
    takerWaits_ = false;
  }
  Picture picture = std::move(ready_.front());
  ready_.pop_front();
  ++taken_;
  const bool wake = readerWaits_ && ready_.size() <= ahead_ / 2;
  lock.unlock();
  if (wake) readerMayGo_.notify_one();
  return picture;
}

void PictureReadAhead::readAll() {
  for (const std::string& path : paths_) {
    {
      std::unique_lock lock(mutex_);
      if (ready_.size() >= ahead_) {
        readerWaits_ = true;
        // Once the queue has filled to ahead_, the reader resumes only when half is left, or
        // leaves on stop.
        readerMayGo_.wait(lock, [this] { return stopping_ || ready_.size() <= ahead_ / 2; });
        readerWaits_ = false;
      }
      if (stopping_) return;
    }
    Picture picture = reader_.read(path);
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      ready_.push_back(std::move(picture));
      wake = takerWaits_ && ready_.size() >= std::max<std::size_t>(batch(), 1);
    }
    if (wake) takerMayGo_.notify_one();
  }
}

}  // namespace vantor::imagegen
