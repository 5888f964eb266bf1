#include "imagegen/picture_read_ahead.h"

namespace vantor::imagegen {

PictureReadAhead::PictureReadAhead(std::vector<std::string> paths, std::size_t ahead)
    : paths_(std::move(paths)), ahead_(ahead == 0 ? 1 : ahead), thread_([this] { readAll(); }) {}

PictureReadAhead::~PictureReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

Picture PictureReadAhead::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty(); });
  Picture picture = std::move(ready_.front());
  ready_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return picture;
}

void PictureReadAhead::readAll() {
  for (const std::string& path : paths_) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || ready_.size() < ahead_; });
      if (stopping_) return;
    }
    Picture picture = readPictureFile(path);
    {
      const std::lock_guard lock(mutex_);
      ready_.push_back(std::move(picture));
    }
    changed_.notify_all();
  }
}

}  // namespace vantor::imagegen
