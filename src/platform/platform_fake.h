// The in-memory stand-in for the platform, linked into the unit tests in
// place of the program's platform library. Standard streams, commands,
// interrupts, the process's end and the file choice are in memory; files
// and folders are the host's own, and chosen operations on them can be made
// to fail.

#ifndef ZEL_PLATFORM_PLATFORM_FAKE_H
#define ZEL_PLATFORM_PLATFORM_FAKE_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace platform {

// Thrown by exit_process and end_as_interrupted in place of ending the
// process.
struct fake_exit {
  int status;
};

// The status end_as_interrupted gives: what a shell shows for a program
// that Ctrl-C ended.
constexpr int fake_interrupted_status = 130;

// The stand-in's own error codes, each with its fixed text from error_text,
// so that tests read the same texts on every host.
constexpr int fake_io_error = -5;      // "Input/output error"
constexpr int fake_bad_handle = -9;    // "Bad file descriptor"
constexpr int fake_no_space = -28;     // "No space left on device"
constexpr int fake_reader_gone = -32;  // "Broken pipe"

// Failures to inject into the operations on one file, named as it was
// opened or created.
struct fake_file_faults {
  // A write that reaches this byte of the file stops there and fails with
  // fake_no_space, as a full disk would.
  std::uint64_t refuse_writes_from = std::numeric_limits<std::uint64_t>::max();
  // Closing the file fails with fake_io_error (the handle is gone anyway).
  bool refuse_close = false;
  // Cutting the file by its name fails with fake_io_error, the file as it
  // was.
  bool refuse_truncate = false;
};

struct fake_process {
  std::string stdout_bytes;                // everything written to standard output
  std::vector<std::string> stdout_writes;  // the same, one entry per write
  std::string stderr_bytes;
  std::string stdin_script;  // what standard input will deliver
  std::size_t stdin_position = 0;
  int stdin_error = 0;  // when set, reads fail with this code once the script is used up
  std::vector<std::string> commands;  // command lines run
  int fail_stdout_write = -1;         // the write with this 0-based number fails
  int stdout_write_count = 0;
  bool interrupted = false;  // what interrupt_pending reports

  // The file choice takes its replies, one line each, from stdin_script; an
  // empty line accepts the initial name, the end of the script cancels.
  std::vector<std::string> dialog_initial_names;  // what each choice started from

  std::map<std::string, fake_file_faults> file_faults;
  // Every write that reached a file, in order: what a kill between two of
  // them would leave.
  struct file_write {
    std::string name;
    std::uint64_t end;  // the byte after the last one written
  };
  std::vector<file_write> file_writes;
  std::map<std::intptr_t, std::string> open_files;  // handle id -> name, while open
};

fake_process& fake();
void reset_fake();

}  // namespace platform

#endif  // ZEL_PLATFORM_PLATFORM_FAKE_H
