// Where the download engine reads the slots' download files from. Without a source the engine
// reads the loose file its panel names for each slot; a release bundle gives its members
// instead (bundle/bundle_slots.h), so a slot is streamed straight out of the archive. The
// engine's checks, lines and messages are the same either way: the panel's slot path is then
// the name the member goes by.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vantor::download {

// The bytes of one slot's download file, read in pieces while it is sent.
class SlotReader {
 public:
  virtual ~SlotReader() = default;

  virtual long long size() const = 0;
  // Reads up to `length` bytes at `offset` into `into`: the count read, fewer only at the end,
  // or -1 with problem() set when it cannot be read.
  virtual long long readAt(long long offset, void* into, std::size_t length) = 0;
  // Whether what was read is the file as it was when it was opened; asked once the whole file
  // has been sent. False with problem() set.
  virtual bool unchanged() = 0;
  virtual const std::string& problem() const = 0;
};

class SlotSource {
 public:
  virtual ~SlotSource() = default;
  // A reader of the slot's file; null with `problem` set when it cannot be opened.
  virtual std::unique_ptr<SlotReader> open(int slot, std::string& problem) = 0;
};

}  // namespace vantor::download
