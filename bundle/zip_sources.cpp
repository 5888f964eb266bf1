/*
 * Implements the two libzip source callbacks the header describes. One reads a byte range of an
 * open descriptor by offset. The other receives the archive libzip writes and places it into an
 * OutputFile. Each source owns a heap state object made by its factory, which libzip hands back to
 * the callback on every command. The state is deleted on ZIP_SOURCE_FREE in sharedAnswer, or by
 * the factory itself when the source cannot be made. openOutputArchive joins outputSource to
 * zip_open_from_source to start a fresh archive.
 */
#include "bundle/zip_sources.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/input_file.h"

namespace vantor::bundle::detail {
namespace {

// A source's stat: its size and time.
zip_int64_t statAnswer(void* data, zip_uint64_t len, zip_error_t* error, std::uint64_t size, std::time_t mtime) {
  // Null, with `error` set, when libzip's buffer is too small for a zip_stat_t.
  auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error);
  if (st == nullptr) return -1;
  zip_stat_init(st);
  // Only size and mtime are marked valid; zip_stat_init leaves every other field unset.
  st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  st->size = size;
  st->mtime = mtime;
  return sizeof(zip_stat_t);
}

// Moves `position` within `length` as the seek arguments say.
zip_int64_t seekAnswer(std::uint64_t& position, std::uint64_t length, void* data, zip_uint64_t len, zip_error_t* error) {
  // Reads whence and offset from `data` and gives the new offset, or a negative value with `error`
  // set when the result falls outside 0 to `length`.
  const zip_int64_t to = zip_source_seek_compute_offset(position, length, data, len, error);
  if (to < 0) return -1;
  position = static_cast<std::uint64_t>(to);
  return 0;
}

// What both sources answer alike: their error, their end, and a command neither serves.
template <typename State>
zip_int64_t sharedAnswer(State* s, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  switch (cmd) {
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&s->error);
      // The state is freed only on libzip's FREE command. The descriptor is not closed here and
      // stays the caller's.
      delete s;
      return 0;
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct DescriptorState {
  int fd = -1;
  std::uint64_t length = 0;
  std::time_t mtime = 0;
  ReadHook hook;
  std::uint64_t position = 0;
  zip_error_t error{};
};

zip_int64_t descriptorCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<DescriptorState*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    case ZIP_SOURCE_OPEN:
      // Every open starts again from byte 0, so a reopened source rereads from the start.
      s->position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Clamped to the bytes left before `length`; a position past the end gives 0 instead of
      // wrapping. With length 100, position 90 and len 64, want is 10.
      const std::uint64_t want = std::min<std::uint64_t>(len, s->length - std::min(s->position, s->length));
      // When want is 0, readUpTo is not called and 0 is returned, which libzip takes as the end of
      // the data. The position is passed explicitly, so the descriptor's own file offset is never
      // used.
      const long long n = want == 0 ? 0 : common::readUpTo(s->fd, data, want, static_cast<long long>(s->position));
      if (n < 0) {
        zip_error_set(&s->error, ZIP_ER_READ, errno);
        return -1;
      }
      s->position += static_cast<std::uint64_t>(n);
      // The hook is given the position, which after a seek is not the count of bytes read.
      // Returning false fails the read as cancelled.
      if (s->hook && !s->hook(s->position)) {
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT:
      return statAnswer(data, len, &s->error, s->length, s->mtime);
    case ZIP_SOURCE_SEEK:
      return seekAnswer(s->position, s->length, data, len, &s->error);
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(s->position);
    default:
      return sharedAnswer(s, data, len, cmd);
  }
}

struct OutputState {
  common::OutputFile* file = nullptr;
  std::uint64_t position = 0;
  zip_error_t error{};

  // Records a write error carrying the file's own error code. It always returns false so that
  // callers can return it directly.
  bool failed() {
    zip_error_set(&error, ZIP_ER_WRITE, file->error());
    return false;
  }
  // Writes at the position: over what is there, then on at the end.
  bool write(const std::uint8_t* bytes, std::uint64_t size) {
    const std::uint64_t length = file->length();
    // Writing past the end would leave a gap, so it is refused.
    if (position > length) {
      zip_error_set(&error, ZIP_ER_SEEK, EINVAL);
      return false;
    }
    // With length 100, position 90 and size 30, bytes 90 to 99 are overwritten, 20 bytes are
    // appended, and the position becomes 120.
    const std::uint64_t over = std::min(size, length - position);
    if (over > 0 && !file->overwrite(position, bytes, static_cast<std::size_t>(over))) return failed();
    if (size > over && !file->write(bytes + over, static_cast<std::size_t>(size - over))) return failed();
    position += size;
    return true;
  }
};

zip_int64_t outputCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<OutputState*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_READ:  // a new archive: nothing to read
      return 0;
    case ZIP_SOURCE_STAT:
      // Size 0, since the archive starts empty.
      return statAnswer(data, len, &s->error, 0, 0);
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      // BEGIN_WRITE fails with ZIP_ER_INUSE if the file already holds bytes.
      if (s->file->length() != 0) {  // an archive is written once, from its start
        zip_error_set(&s->error, ZIP_ER_INUSE, 0);
        return -1;
      }
      s->position = 0;
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!s->write(static_cast<const std::uint8_t*>(data), len)) return -1;
      return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_SEEK_WRITE:
      // Seeks are bounded by what has been written so far, so libzip can go back and overwrite
      // bytes already there.
      return seekAnswer(s->position, s->file->length(), data, len, &s->error);
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(s->position);
    case ZIP_SOURCE_COMMIT_WRITE:  // the caller finishes and commits the file
      // If the file recorded a failure, the commit becomes a write error; the comma operator runs
      // failed() for its effect and then yields -1.
      return s->file->failed() ? (s->failed(), -1) : 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
      s->file->discard();
      return 0;
    case ZIP_SOURCE_REMOVE:
      s->file->discard();
      return 0;
    default:
      return sharedAnswer(s, data, len, cmd);
  }
}

}  // namespace

zip_source_t* descriptorSource(int fd, std::uint64_t length, std::time_t mtime, ReadHook hook, zip_error_t* error) {
  auto* state = new DescriptorState{fd, length, mtime, std::move(hook), 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function_create(descriptorCallback, state, error);
  // If creation fails, libzip never owns the state, so it is deleted here.
  if (source == nullptr) delete state;
  return source;
}

zip_source_t* outputSource(common::OutputFile& file, zip_error_t* error) {
  auto* state = new OutputState{&file, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function_create(outputCallback, state, error);
  if (source == nullptr) delete state;
  return source;
}

std::string errorText(zip_error_t* error) { return zip_error_strerror(error); }

std::string errorText(zip_t* archive) { return zip_strerror(archive); }

zip_t* openOutputArchive(common::OutputFile& file, std::string& reason) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = outputSource(file, &error);
  // ZIP_CREATE with ZIP_TRUNCATE starts an empty archive on the new source.
  zip_t* archive = sink == nullptr ? nullptr : zip_open_from_source(sink, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    // On failure the source is freed here, which deletes its state through ZIP_SOURCE_FREE.
    if (sink != nullptr) zip_source_free(sink);
    reason = errorText(&error);
  }
  // The error is finished in both outcomes; `reason` already holds a copy of its text.
  zip_error_fini(&error);
  return archive;
}

}  // namespace vantor::bundle::detail
