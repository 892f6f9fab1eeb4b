// Reading a result file's 4-byte records by record number, through one
// large block: a walk that moves forward record by record costs one system
// call per block, and a walk that jumps over whole groups (the counts alone)
// reads a fresh block only where it lands outside the one it holds.

#ifndef ZEL_INSPECT_RECORD_READER_H
#define ZEL_INSPECT_RECORD_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// One result file open for reading, measured when it was opened.
struct record_file {
  std::string name;
  platform::file_handle handle;
  std::uint64_t bytes = 0;   // its length
  std::int64_t records = 0;  // whole records in it: bytes / 4
};

// Opens name for reading and measures it. On failure *error is one line
// that names the file and the system's reason.
bool open_record_file(const std::string& name, record_file* file, std::string* error);

void close_record_file(record_file& file);

constexpr std::size_t default_block_bytes = std::size_t{1} << 20;

// The record at `at`, least significant byte first.
inline std::uint32_t record_word(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

class record_reader {
 public:
  explicit record_reader(const record_file& file, std::size_t block_bytes = default_block_bytes);

  // Record r (1 <= r <= file.records), least significant byte first. False
  // when the system refuses the read or the file has become shorter since
  // it was measured; failure() then says so in one line.
  bool get(std::int64_t r, std::uint32_t* word) {
    const std::int64_t k = r - first_;
    if (k >= 0 && k < held_) {
      *word = record_word(reinterpret_cast<const unsigned char*>(block_.data()) + 4 * k);
      return true;
    }
    return fill(r) && get(r, word);
  }

  // Records r, r + 1, ... as the block holds them, without copying: *at
  // points at record r and *held (>= 1) says how many follow it there, up to
  // n. The block is filled from r when it does not hold r. False as get.
  bool span(std::int64_t r, std::int64_t n, const unsigned char** at, std::int64_t* held) {
    const std::int64_t k = r - first_;
    if (k < 0 || k >= held_) {
      if (!fill(r)) return false;
      return span(r, n, at, held);
    }
    *at = reinterpret_cast<const unsigned char*>(block_.data()) + 4 * k;
    *held = held_ - k < n ? held_ - k : n;
    return true;
  }

  const std::string& failure() const { return failure_; }

  // System calls made so far: what a walk costs.
  std::int64_t reads() const { return reads_; }

 private:
  bool fill(std::int64_t r);

  const record_file* file_;
  std::vector<char> block_;
  std::int64_t first_ = 1;  // record number of the block's first record
  std::int64_t held_ = 0;   // records in the block
  std::int64_t reads_ = 0;
  std::string failure_;
};

#endif  // ZEL_INSPECT_RECORD_READER_H
