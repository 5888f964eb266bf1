// A file of whole lines, for records that readers take line by line (the production station's
// log, the simulator's journal). It is opened without ever waiting: a regular file, or a new
// one; anything else (a FIFO, a folder, a device, a socket) is refused by name. Each line goes
// out in one write of the whole line; a write that fails part way is taken back (the file is cut
// back to its last complete line), so the file never holds half a line and a later line never
// runs on from one. The error says the system's reason ("No space left on device").
// One writer per file: an open file is locked (flock) until it is closed, and a second writer,
// in this process or another, is refused at once ("log.jsonl is in use by another process")
// before anything in the file is touched.
#pragma once

#include <string>

namespace vantor::common {

class LineFile {
 public:
  enum class Start { Append, Empty };

  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Opens (or makes) `path` for writing: appending to what it holds, or emptied first. False
  // with `error` set ("log.jsonl is a FIFO, not a regular file") when it cannot be, or when
  // another writer holds it.
  bool open(const std::string& path, Start start, std::string& error);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Appends the line (given without its line end) and, with `sync`, flushes it to the disk.
  // False with `error` set when it could not be written whole; the file then ends where it
  // ended before.
  bool append(const std::string& line, std::string& error, bool sync = true);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace vantor::common
