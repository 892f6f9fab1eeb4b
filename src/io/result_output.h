// Writing result files (result_file.h): records go through a buffer to the
// system, and a failure ends the program, the files then all ending after
// the same last whole record.

#ifndef ZEL_IO_RESULT_OUTPUT_H
#define ZEL_IO_RESULT_OUTPUT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/result_file.h"

// Records are collected in a buffer and handed to the system in large
// writes: when the buffer fills, at every progress line and at every end of
// the program. One system call per 4-byte record would make the writing, not
// the search, the cost of a large run.
constexpr std::size_t default_result_buffer = std::size_t{4} << 20;

// Creates the file named by the first 256 characters of name, trimmed of
// blanks, for writing only. An entry of that name that already exists is
// left untouched and the open fails. Returns false on any failure, with no
// message. An open file is registered with the end of the program, which
// writes what is buffered and closes it; *file must stay where it is until
// it is closed. buffer_bytes = 0 writes every record at once.
bool open_result_file(std::string_view name, int channel, result_file* file,
                      std::size_t buffer_bytes = default_result_buffer);

// Puts value as record r. r < 1 or r > max_record_number ends the program
// with error 25, nothing written for it (every record before it is). A failed
// write ends it with error 38; the open result files then all end after the
// same last whole record.
void write_record(result_file& file, std::int64_t r, std::int32_t value);
void write_record(result_file& file, std::int64_t r, float value);

// The same as write_record(first, r + k, first_values[k]) followed by
// write_record(second, r + k, second_values[k]) for k = 0 .. n-1, and as
// fast as the system takes the bytes: the search writes each group of
// neighbours to both files this way. A long run goes to the system straight
// from the values, behind what is buffered.
void write_paired_records(result_file& first, result_file& second, std::int64_t r,
                          const std::uint32_t* first_values, const std::uint32_t* second_values,
                          std::size_t n);

// Hands every buffered record of every open result file to the system, in
// the order the files were opened, so that all of them hold the same whole
// records afterwards.
void flush_result_files();

// Writes what is buffered and closes the file, leaving it in place with
// every record written; a failed close ends the program with error 28.
void close_result_file(result_file& file);

// Writes and closes every result file still open; a failure ends the
// program.
void close_open_result_files();

// ---- implementation -----------------------------------------------------------

void write_record_slowly(result_file& file, std::int64_t r, std::uint32_t bits);

// Puts bits at at, least significant byte first. Where that is the
// processor's own order it is one plain store, which lets the compiler
// copy whole runs of records with vector instructions.
inline void encode_record(char* at, std::uint32_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &bits, sizeof bits);
  } else {
    at[0] = static_cast<char>(bits & 0xffu);
    at[1] = static_cast<char>((bits >> 8) & 0xffu);
    at[2] = static_cast<char>((bits >> 16) & 0xffu);
    at[3] = static_cast<char>((bits >> 24) & 0xffu);
  }
}

// The common case, a record that extends the buffer, costs a few
// instructions: the search puts two records per neighbour.
inline void write_record_bits(result_file& file, std::int64_t r, std::uint32_t bits) {
  if (file.buffered != 0 && r == file.next_record && r <= max_record_number &&
      file.buffered + 4 <= file.capacity) {
    encode_record(file.buffer.get() + file.buffered, bits);
    file.buffered += 4;
    ++file.next_record;
    return;
  }
  write_record_slowly(file, r, bits);
}

inline void write_record(result_file& file, std::int64_t r, std::int32_t value) {
  write_record_bits(file, r, static_cast<std::uint32_t>(value));
}

inline void write_record(result_file& file, std::int64_t r, float value) {
  write_record_bits(file, r, std::bit_cast<std::uint32_t>(value));
}

#endif  // ZEL_IO_RESULT_OUTPUT_H
