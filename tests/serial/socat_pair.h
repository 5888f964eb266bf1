// A connected pair of pseudo-terminals made by socat, both ends raw (raw,echo=0), for a test
// that needs a serial peer. The pair goes away with the object.
#pragma once

#include <sys/types.h>

#include <string>

class SocatPair {
 public:
  SocatPair();
  ~SocatPair();
  bool ok() const { return ok_; }
  const std::string& ourEnd() const { return a_; }   // the port the code under test opens
  const std::string& peerEnd() const { return b_; }  // the device's side
  // Writes bytes from the device's side.
  bool send(const std::string& bytes);

 private:
  std::string dir_, a_, b_;
  pid_t pid_ = -1;
  int peerFd_ = -1;
  bool ok_ = false;
};
