// Inputs (HEX and binary builds, WAV files, BMP pictures, download files) are regular files.
// These helpers look at a path without ever waiting on it: a named pipe, a device or a folder is
// refused by name before it is opened, so a FIFO without a writer cannot hold a job forever.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_error.h"

namespace vantor::common {

// Why `path` cannot be read as an input file (nothing failed when it is a regular file); its
// reason() reads "No such file or directory", "it is a folder", "it is a named pipe (FIFO), not
// a regular file", "it is a device, not a regular file", ...
FileError inputFileProblem(const std::string& path);

// Opens a regular file for reading (close-on-exec). -1 when the path is no regular file or
// cannot be opened; `error` then says why as inputFileProblem does. `length`, when given,
// receives the length of the file opened.
int openInputFile(const std::string& path, FileError* error = nullptr, std::uint64_t* length = nullptr);

// The length of a regular file that can be opened for reading; nothing, with `error` saying
// why, otherwise.
std::optional<std::uint64_t> inputFileLength(const std::string& path, FileError& error);

// Reads until `size` bytes are in or the file ends, from the descriptor's position or, when
// `offset` is given, from that offset (the position unchanged). The count read, or -1 with
// errno set on a read failure. Interrupted reads are resumed.
long long readUpTo(int fd, void* buffer, std::size_t size, long long offset = -1);

// Reads a whole regular file; false with `error` set (as openInputFile gives it, or the read's
// error) otherwise.
bool readInputFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileError* error = nullptr);

}  // namespace vantor::common
