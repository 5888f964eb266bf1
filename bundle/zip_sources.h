// The two ways libzip reaches our files. An archive or an input is read through its descriptor
// with pread, never through a file position, so any number of readers (one per thread) can
// share one open file and none sees another's seeks. An archive is written into an OutputFile,
// so it appears under its name only once it is complete and checked.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "common/output_file.h"

namespace vantor::bundle::detail {

// Told the bytes read so far after each piece; false stops the read with an error.
using ReadHook = std::function<bool(std::uint64_t done)>;

// Bytes 0 to `length` of the open descriptor `fd`, which must stay open while the source
// lives; `mtime` is what the source says of its time. Null with `error` set on failure.
zip_source_t* descriptorSource(int fd, std::uint64_t length, std::time_t mtime, ReadHook hook, zip_error_t* error);

// A new, empty archive written into `file`, which must be created and stay alive while the
// source lives. The archive is written in place: the caller finishes and commits the file.
zip_source_t* outputSource(common::OutputFile& file, zip_error_t* error);

// libzip's text for an error, e.g. "Not a zip archive".
std::string errorText(zip_error_t* error);
// A new archive written into `file`'s temporary (outputSource); null with `reason` set when it
// cannot be started.
zip_t* openOutputArchive(common::OutputFile& file, std::string& reason);
std::string errorText(zip_t* archive);

}  // namespace vantor::bundle::detail
