// Result files: flat runs of 4-byte records, least significant byte first,
// record r at byte 4 * (r - 1), so that the distance file and the index file
// advance record by record together.

#ifndef ZEL_SEARCH_RESULT_FILE_H
#define ZEL_SEARCH_RESULT_FILE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

constexpr int distance_channel = 2;
constexpr int index_channel = 3;

// The largest record number: record numbers are 32-bit signed integers.
constexpr std::int64_t max_record_number = 2147483647;

struct result_file {
  std::string name;  // the name the file was created under
  int channel = 0;
  platform::file_handle handle;
  bool open = false;
};

// Creates the file named by the first 256 characters of name, trimmed of
// blanks, for writing only. An entry of that name that already exists is
// left untouched and the open fails. Returns false on any failure, with no
// message. An open file is registered with the end of the program, which
// closes it; *file must stay where it is until it is closed.
bool open_result_file(std::string_view name, int channel, result_file* file);

// Writes value as record r. r < 1 or r > max_record_number ends the program
// with error 25, nothing written; a failed write ends it with error 38, the
// file then ending after its last whole record.
void write_record(result_file& file, std::int64_t r, std::int32_t value);
void write_record(result_file& file, std::int64_t r, float value);

// Closes the file, leaving it in place with every record written; a failed
// close ends the program with error 28.
void close_result_file(result_file& file);

// Closes every result file still open: the end of the program calls this.
void close_open_result_files();

#endif  // ZEL_SEARCH_RESULT_FILE_H
