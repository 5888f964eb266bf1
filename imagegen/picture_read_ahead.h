// Reads the pictures of a list in order on a thread of its own, ahead of the one that is being
// coded, so that decoding and coding overlap. The two threads wake each other only now and then:
// the reader fills up to `ahead` pictures and rests until half of them are taken; the taker,
// when it finds none, waits for a few.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imagegen/bmp_picture.h"

namespace vantor::imagegen {

class PictureReadAhead {
 public:
  explicit PictureReadAhead(std::vector<std::string> paths, std::size_t ahead = 8);
  ~PictureReadAhead();  // stops reading and waits for the thread
  PictureReadAhead(const PictureReadAhead&) = delete;
  PictureReadAhead& operator=(const PictureReadAhead&) = delete;

  // The next picture of the list, in order; waits until it has been read.
  Picture next();

 private:
  void readAll();
  // Pictures the taker waits for when it finds none: a few, or all that are left.
  std::size_t batch() const;

  const std::vector<std::string> paths_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable readerMayGo_;
  std::condition_variable takerMayGo_;
  std::deque<Picture> ready_;
  std::size_t taken_ = 0;
  bool readerWaits_ = false;
  bool takerWaits_ = false;
  bool stopping_ = false;
  PictureFileReader reader_;  // used by the reading thread only
  std::thread thread_;
};

}  // namespace vantor::imagegen
