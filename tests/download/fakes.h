// Recorders for the download engine: a panel and a USB transport that write every call into
// one transcript, and a pipe whose writes fail on command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "download/download_engine.h"
#include "download/download_panel.h"
#include "download/usb_transport.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace vantor::test {

using Transcript = std::vector<std::string>;

}  // namespace vantor::test

namespace vantor::download {
// Readable outcomes in test failures: every outcome by its name (a switch, so an outcome added
// later is a compiler warning here), and a value outside the enumeration by its number.
inline void PrintTo(SlotOutcome outcome, std::ostream* os) {
  switch (outcome) {
    case SlotOutcome::Unused: *os << "Unused"; return;
    case SlotOutcome::NotOpened: *os << "NotOpened"; return;
    case SlotOutcome::FileReadError: *os << "FileReadError"; return;
    case SlotOutcome::NoHeader: *os << "NoHeader"; return;
    case SlotOutcome::NoDevice: *os << "NoDevice"; return;
    case SlotOutcome::NotReached: *os << "NotReached"; return;
    case SlotOutcome::PipeNotOpened: *os << "PipeNotOpened"; return;
    case SlotOutcome::FileUnreadable: *os << "FileUnreadable"; return;
    case SlotOutcome::NoMemory: *os << "NoMemory"; return;
    case SlotOutcome::TooShort: *os << "TooShort"; return;
    case SlotOutcome::CutShort: *os << "CutShort"; return;
    case SlotOutcome::PreambleFailed: *os << "PreambleFailed"; return;
    case SlotOutcome::PayloadFailed: *os << "PayloadFailed"; return;
    case SlotOutcome::FileChanged: *os << "FileChanged"; return;
    case SlotOutcome::Stopped: *os << "Stopped"; return;
    case SlotOutcome::Sent: *os << "Sent"; return;
  }
  *os << "SlotOutcome(" << static_cast<int>(outcome) << ")";
}
}  // namespace vantor::download

namespace vantor::test {

class RecordingPanel : public download::DownloadPanel {
 public:
  explicit RecordingPanel(Transcript& log) : log_(log) {}

  std::string paths[download::kSlotCount];
  // Answers of the presence flag, one per read; the last one repeats.
  std::vector<bool> presence{true};
  int presenceReads = 0;
  int pauses = 0;
  bool logPauses = true;
  bool realPauses = false;  // also sleep, as the panel would
  download::LocalTime time{2026, 3, 7, 9, 5, 0};

  std::string slotPath(int slot) const override { return paths[slot]; }
  void appendStatusLine(const std::string& line) override { log_.push_back("line " + line); }
  void messageBox(const std::string& text) override { log_.push_back("box " + text); }
  void errorBox(const std::string& text) override { log_.push_back("error-box " + text); }
  void enableDownloadButton(bool enable) override {
    log_.push_back(std::string("button ") + (enable ? "on" : "off"));
  }
  void setProgressRange(int slot, int lower, int upper) override {
    log_.push_back("range " + std::to_string(slot) + " " + std::to_string(lower) + ".." +
                   std::to_string(upper));
  }
  void setProgressPos(int slot, int position) override {
    log_.push_back("pos " + std::to_string(slot) + " " + std::to_string(position));
  }
  void postDownloadButton(bool enable) override {
    log_.push_back(std::string("queued button ") + (enable ? "on" : "off"));
  }
  void slotProgress(int slot, long position) override {
    log_.push_back("progress " + std::to_string(slot) + " " + std::to_string(position));
  }
  bool usbPresent() const override {
    auto* self = const_cast<RecordingPanel*>(this);
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(presenceReads),
                                                presence.size() - 1);
    ++self->presenceReads;
    return presence[i];
  }
  download::LocalTime localTime() const override { return time; }
  void pause(int milliseconds) override {
    ++pauses;
    if (realPauses) DownloadPanel::pause(milliseconds);
    if (logPauses) log_.push_back("pause " + std::to_string(milliseconds));
  }

 private:
  Transcript& log_;
};

// Decides whether write number `index` (counted from 0 over the whole transport) succeeds.
using WritePolicy = std::function<bool(int index, std::size_t size)>;

class FakeTransport : public download::UsbTransport {
 public:
  explicit FakeTransport(Transcript& log) : log_(log) {}

  bool devicePresent = true;
  int refuseOpens = 0;        // this many openFile calls give -1
  std::string refusal;        // and openFailure() then says this
  WritePolicy policy = [](int, std::size_t) { return true; };
  bool failureKills = false;  // a failed write leaves its pipe dead, as a "fail" answer does
  bool logWrites = true;
  std::function<void()> onOpenFile;  // called at each openFile
  bool runsHook = true;       // whether a write runs the work given to do meanwhile
  int writes = 0;             // every write tried
  std::vector<std::vector<std::uint8_t>> delivered;  // successful writes, per transfer, joined
  std::vector<std::vector<std::size_t>> sizes;       // sizes of successful writes, per transfer

  std::unique_ptr<download::UsbPipe> openDev() override;
  std::unique_ptr<download::UsbPipe> openFile(char* name) override;
  std::string openFailure() const override { return refusal; }

 private:
  friend class FakePipe;
  Transcript& log_;
};

class FakePipe : public download::UsbPipe {
 public:
  FakePipe(FakeTransport& owner, std::size_t transfer) : owner_(owner), transfer_(transfer) {}
  ~FakePipe() override { close(); }
  bool write(const std::uint8_t* data, std::size_t size) override {
    const int index = owner_.writes++;
    const bool ok = !closed_ && !dead_ && owner_.policy(index, size);
    if (owner_.logWrites) {
      owner_.log_.push_back("write " + std::to_string(size) + (ok ? "" : " failed"));
    }
    if (ok) {
      owner_.delivered[transfer_].insert(owner_.delivered[transfer_].end(), data, data + size);
      owner_.sizes[transfer_].push_back(size);
    }
    dead_ = dead_ || (!ok && owner_.failureKills);
    return ok;
  }
  bool write(const std::uint8_t* data, std::size_t size, const std::function<void()>& meanwhile) override {
    if (owner_.runsHook) return UsbPipe::write(data, size, meanwhile);
    return write(data, size);
  }
  bool dead() const override { return dead_; }
  long read(std::uint8_t*, std::size_t) override { return -1; }
  void close() override {
    if (!closed_) owner_.log_.push_back("close");
    closed_ = true;
  }

 private:
  FakeTransport& owner_;
  std::size_t transfer_;
  bool closed_ = false;
  bool dead_ = false;
};

inline std::unique_ptr<download::UsbPipe> FakeTransport::openDev() {
  if (!devicePresent) return nullptr;
  delivered.emplace_back();
  sizes.emplace_back();
  return std::make_unique<FakePipe>(*this, delivered.size() - 1);
}

inline std::unique_ptr<download::UsbPipe> FakeTransport::openFile(char* name) {
  log_.push_back(std::string("open ") + name);
  if (onOpenFile) onOpenFile();
  if (refuseOpens > 0) {
    --refuseOpens;
    return nullptr;
  }
  delivered.emplace_back();
  sizes.emplace_back();
  return std::make_unique<FakePipe>(*this, delivered.size() - 1);
}

using TempDir = vantor::test::TempDir;

// Bytes of a download file: the header area of (port, kind, address, size = payload length)
// followed by `payload` bytes of a position-dependent pattern (seeded so files differ).
std::vector<std::uint8_t> makeDownloadFile(std::size_t payload, std::uint8_t port = 1,
                                           std::uint8_t kind = 2, std::uint32_t address = 0,
                                           unsigned seed = 1);

}  // namespace vantor::test
