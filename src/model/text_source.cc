// Buffered text input from a file or from standard input.

#include "model/text_source.h"

#include <algorithm>
#include <cstring>

namespace {

// Sizes the buffer to the larger of block_size and capacity, so one full block always fits;
// file_source's default capacity of 0 gives a buffer of exactly one block.
text_source make_source(platform::file_handle file, bool from_stdin, std::size_t block_size,
                        std::size_t capacity) {
  text_source source;
  source.file = file;
  source.from_stdin = from_stdin;
  source.capacity = std::max(block_size, capacity);
  source.buffer = std::make_unique_for_overwrite<char[]>(source.capacity);
  source.block = block_size;
  return source;
}

// One system read of at most a block into the buffer from source.end on.
// Returns false at the end of input or on a failure, which it records.
bool read_block(text_source& source) {
  std::size_t got = 0;
  char* into = source.buffer.get() + source.end;
  // A call from refill starts with end at 0, and top_up only calls with at least a block of room,
  // so room is a full block in both cases.
  const std::size_t room = std::min(source.block, source.capacity - source.end);
  const platform::os_error error = source.from_stdin
                                       ? platform::read_stdin(into, room, &got)
                                       : platform::read_file(source.file, into, room, &got);
  if (error.failed()) {
    source.error = error;
    return false;
  }
  if (got == 0) {
    source.at_end = true;
    return false;
  }
  source.end += got;
  return true;
}

}  // namespace

text_source file_source(platform::file_handle file, std::size_t block_size, std::size_t capacity) {
  return make_source(file, false, block_size, capacity);
}

text_source stdin_source(std::size_t block_size) {
  return make_source(platform::file_handle{}, true, block_size, block_size);
}

bool refill(text_source& source) {
  if (source.begin < source.end) return true;
  if (source.at_end || source.error.failed()) return false;
  // The buffer is fully taken here, so base moves past it: with base 0 and end 4096, the next
  // buffer[0] is input byte 4096.
  source.base += source.end;
  source.begin = 0;
  source.end = 0;
  return read_block(source);
}

bool top_up(text_source& source) {
  const std::size_t kept = source.end - source.begin;
  // Nothing moves when begin is already 0, so base stays the input offset of buffer[0].
  if (source.begin > 0) {
    std::memmove(source.buffer.get(), source.buffer.get() + source.begin, kept);
    source.base += source.begin;
    source.begin = 0;
    source.end = kept;
  }
  // Stops at the first read that ends input or fails; any bytes already read stay in the buffer.
  while (source.capacity - source.end >= source.block && !source.at_end && !source.error.failed() &&
         read_block(source)) {
  }
  return source.end > 0;
}

std::size_t read_raw_line(text_source& source, char* buffer, std::size_t capacity) {
  std::size_t stored = 0;
  if (!refill(source)) return 0;
  while (refill(source)) {
    const char* start = source.buffer.get() + source.begin;
    std::size_t available = source.end - source.begin;
    const void* lf = std::memchr(start, '\n', available);
    std::size_t n = lf != nullptr
                        ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1
                        : available;
    // Bytes beyond capacity are counted in n but not copied: with capacity 4 and "abcdef\n", n is
    // 7, keep is 4, and begin still skips all 7.
    std::size_t keep = n < capacity - stored ? n : capacity - stored;
    std::memcpy(buffer + stored, start, keep);
    stored += keep;
    source.begin += n;
    // Without an LF the loop refills and the line goes on into the next block.
    if (lf != nullptr) break;
  }
  return stored;
}

void skip_line(text_source& source) {
  while (refill(source)) {
    const char* start = source.buffer.get() + source.begin;
    std::size_t available = source.end - source.begin;
    const void* lf = std::memchr(start, '\n', available);
    if (lf != nullptr) {
      source.begin += static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
      return;
    }
    // No LF yet: the whole block belongs to this line and is dropped.
    source.begin = source.end;
  }
}
