// Reads the pictures of a list in order on a thread of its own, a few ahead of the one that is
// being coded, so that decoding and coding overlap.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imagegen/bmp_picture.h"

namespace vantor::imagegen {

class PictureReadAhead {
 public:
  explicit PictureReadAhead(std::vector<std::string> paths, std::size_t ahead = 2);
  ~PictureReadAhead();  // stops reading and waits for the thread
  PictureReadAhead(const PictureReadAhead&) = delete;
  PictureReadAhead& operator=(const PictureReadAhead&) = delete;

  // The next picture of the list, in order; waits until it has been read.
  Picture next();

 private:
  void readAll();

  const std::vector<std::string> paths_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Picture> ready_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantor::imagegen
