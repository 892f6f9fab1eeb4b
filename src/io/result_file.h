// A result file being written: a flat run of 4-byte records, least
// significant byte first, record r at byte 4 * (r - 1), so that the distance
// file and the index file advance record by record together. What the
// table of open units and the writing of records both look at: the file's
// handle, its buffer and where its pieces may end. Writing records is in
// result_output.h.

#ifndef ZEL_IO_RESULT_FILE_H
#define ZEL_IO_RESULT_FILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

constexpr int distance_channel = 2;
constexpr int index_channel = 3;

// The largest record number: record numbers are 32-bit signed integers.
constexpr std::int64_t max_record_number = 2147483647;

// Buffered records go to the system in pieces of at most this many records,
// the files in turn, piece by piece: a run killed between two writes leaves
// the first file at most one piece ahead of the others, never behind, and
// so loses at most the groups of one piece. Small enough to cost little when
// a run is killed, large enough that the extra system calls cost nothing
// next to copying the bytes.
constexpr std::int64_t piece_records = std::int64_t{1} << 14;

// Group ends noted per file between two hand-overs: one per piece of a
// full default buffer, and a few more.
constexpr std::size_t max_piece_ends = 72;

struct result_file {
  std::string name;  // the name the file was created under
  int channel = 0;
  platform::file_handle handle;
  bool open = false;
  std::int64_t records_in_file = 0;  // whole records the system has taken

  // Records not yet handed over: buffered bytes, starting at record
  // buffer_first, so that record next_record extends them.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;  // 0: every record is written at once
  std::size_t buffered = 0;
  std::int64_t buffer_first = 0;
  std::int64_t next_record = 0;  // valid while buffered is not 0

  // Where a piece may end with a whole group: the last records of groups,
  // in order, at most piece_records apart, noted as the groups end (see
  // end_paired_group); piece_from is the record after which the piece being
  // noted began, group_end the last group end seen.
  std::array<std::int64_t, max_piece_ends> piece_ends{};
  std::size_t piece_end_count = 0;
  std::int64_t piece_from = 0;
  std::int64_t group_end = 0;
};

// Notes that a group of both files ends with record last, so that a piece
// can end there; once the records since the last piece end would overflow a
// piece, the group end before them becomes one. Cheap where it is called,
// after every group of the search.
void note_piece_ends(result_file& first, result_file& second, std::int64_t last);
inline void end_paired_group(result_file& first, result_file& second, std::int64_t last) {
  if (last - first.piece_from > piece_records) note_piece_ends(first, second, last);
  first.group_end = last;
  second.group_end = last;
}

#endif  // ZEL_IO_RESULT_FILE_H
