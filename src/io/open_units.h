// The table of open units: everything that the ends of the program must
// still close. A unit is one input/output channel, numbered as the
// diagnostics name it: the console's output line (standard output) and
// each result file.
//
// Nothing here ends the program. A failure comes back as a unit_failure,
// and the end of the program decides what it means and how to report it.

#ifndef ZEL_IO_OPEN_UNITS_H
#define ZEL_IO_OPEN_UNITS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Input/output error numbers used by the program.
constexpr int error_end_of_file = 24;
constexpr int error_record_number = 25;
constexpr int error_close = 28;
constexpr int error_write = 38;
constexpr int error_read = 39;
constexpr int error_syntax = 59;
constexpr int error_conversion = 64;

// A failed operation on a unit, with what its diagnostic names.
struct unit_failure {
  int error_number = 0;  // 0: no failure
  int channel = 0;
  std::string name;
  platform::os_error os;
  bool failed() const { return error_number != 0; }
};

// ---- The console's output line ------------------------------------------------

// The name under which standard output is shown in diagnostics.
constexpr std::string_view console_output_name = "CONOUT$";

// The console's state. Both output channels share one screen, so the line
// left open by an overprinted line concerns them both.
struct console_unit {
  bool line_open = false;
  int line_open_channel = 0;  // the channel number that left it open
  bool message_connected = true;
  bool message_overprint = false;
  // Set once standard output has refused a write: the exit that reports it
  // must not try the same stream again.
  bool stdout_failed = false;
};

// The one console of the process.
console_unit& console();

// Writes bytes to standard output in one write; nothing once it has failed.
// A refusal is error 38 on channel_number.
unit_failure write_console(int channel_number, std::string_view bytes);

// When a line is open: clears line_open and writes the single LF that
// ends it.
unit_failure end_console_line();

// Closes the message channel: ends an open line as end_console_line does
// and disconnects the channel; the next write on it connects it again.
unit_failure close_message_unit();

// The console's close by the fatal exit: the LF for an open line is written
// only while standard output still works, and its outcome is not looked at,
// since the exit is already reporting a failure; the message channel is
// disconnected.
void drop_console_after_failure();

// ---- Result files -----------------------------------------------------------

// A result file being written (result_file.h); the table only points at it.
struct result_file;

// Records of a file waiting to be handed over: head and then run, the first
// of them record first.
struct pending_records {
  result_file* file = nullptr;
  std::int64_t first = 0;
  std::string_view head;
  std::string_view run;
  std::int64_t done = 0;  // records handed over so far
};

// Hands over the records of every entry, piece by piece (see
// piece_records), the entries in turn, each piece ending with a noted
// group end where there is one within it. After a failure the others still
// take their records within the record limit that it set, so that all end
// after the same whole record. Returns the first failure.
unit_failure put_in_turn(pending_records* pending, std::size_t count);

// Enters an open file in the table; false when the table is full. The
// first file of a new run of files lifts the record limit of an earlier
// failure. *file must stay where it is until it leaves the table.
bool enter_result_file(result_file* file);

// True while the table has room for one more file.
bool result_table_has_room();

// Once a write has failed, no result file may end after the last whole
// record of the file that failed, so that the files stay paired record by
// record whatever the end. max_record_number while no write has failed.
std::int64_t result_record_limit();

// Writes the whole records head and then run, the first of them record
// first, as far as the record limit allows, and sets *through to the last
// record the file then holds. On a failure the file is left ending after a
// whole record, the record limit is set to *through, and the failure
// (error 38) is returned.
unit_failure put_records(result_file& file, std::int64_t first, std::string_view head,
                         std::string_view run, std::int64_t* through);

// Hands every buffered record of every open result file to the system,
// piece by piece, the files in turn in the order they were opened (see
// put_in_turn). Returns the first failure.
unit_failure flush_all_result_files();

// Takes the file out of the table and closes it, its buffer already
// flushed. A failed close is error 28; the file counts as closed either way,
// so that its handle is never closed twice.
unit_failure release_result_file(result_file& file);

// Flushes every open result file, cuts each to the record limit and closes
// it, all of them even when one fails. Returns the first write failure, or
// else the first close failure.
unit_failure close_all_result_files();

// Test fixtures: no file in the table, no record limit, a fresh console.
void reset_open_units();

#endif  // ZEL_IO_OPEN_UNITS_H
