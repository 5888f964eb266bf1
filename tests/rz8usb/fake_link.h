// A scripted USB endpoint for the pump's tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "download/rz8usb/usb_link.h"

namespace rz8usb::test {

class FakeLink : public UsbLink {
 public:
  // Out: every transfer the device takes is recorded; transfer number `failAt` (from 0) ends
  // with `failure` after the device took `failTaken` bytes of it (recorded too); while `held`,
  // transfers wait (a device that does not take data).
  TransferResult bulkOut(const std::uint8_t* data, std::size_t size, int, std::size_t& taken) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    const int index = attempts_++;
    if (index == failAt_) {
      taken = std::min(size, failTaken_);
      if (taken > 0) out_.emplace_back(data, data + taken);
      return failure_;
    }
    taken = size;
    out_.emplace_back(data, data + size);
    changed_.notify_all();
    return TransferResult::Ok;
  }

  // In: hands out queued packets; Failed once `failIn` is set; TimedOut when nothing comes.
  TransferResult bulkIn(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                        int timeoutMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return failIn_ || !in_.empty(); });
    if (failIn_) return TransferResult::Failed;
    if (in_.empty()) return TransferResult::TimedOut;
    const auto packet = in_.front();
    in_.pop_front();
    received = std::min(capacity, packet.size());
    std::copy(packet.begin(), packet.begin() + long(received), buffer);
    return TransferResult::Ok;
  }

  const char* lastError() const override { return "LIBUSB_ERROR_NO_DEVICE"; }

  void hold(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = on;
    changed_.notify_all();
  }
  void failAt(int index, TransferResult failure = TransferResult::Failed, std::size_t taken = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAt_ = index;
    failure_ = failure;
    failTaken_ = taken;
  }
  int attempts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return attempts_;
  }
  void push(std::vector<std::uint8_t> packet) {
    std::lock_guard<std::mutex> lock(mutex_);
    in_.push_back(std::move(packet));
    changed_.notify_all();
  }
  void failIn() {
    std::lock_guard<std::mutex> lock(mutex_);
    failIn_ = true;
    changed_.notify_all();
  }
  // Waits until `count` out transfers have started (held ones included).
  bool waitStarted(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_ >= count; });
  }
  std::vector<std::vector<std::uint8_t>> out() {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int failAt_ = -1;
  TransferResult failure_ = TransferResult::Failed;
  std::size_t failTaken_ = 0;
  int attempts_ = 0;
  int started_ = 0;
  bool failIn_ = false;
  std::vector<std::vector<std::uint8_t>> out_;
  std::deque<std::vector<std::uint8_t>> in_;
};

}  // namespace rz8usb::test
