// The in-memory stand-in for the process part of the platform layer, linked
// into the unit tests in place of platform_posix_process.cc.

#ifndef ZEL_PLATFORM_PLATFORM_FAKE_H
#define ZEL_PLATFORM_PLATFORM_FAKE_H

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Thrown by exit_process and end_by_signal in place of ending the process.
struct fake_exit {
  int status;
};

struct fake_process {
  std::string stdout_bytes;                // everything written to standard output
  std::vector<std::string> stdout_writes;  // the same, one entry per write
  std::string stderr_bytes;
  std::string stdin_script;  // what standard input will deliver
  std::size_t stdin_position = 0;
  int stdin_error = 0;  // when set, reads fail with this code once the script is used up
  bool stdin_terminal = false;
  std::vector<std::string> terminal_prompts;  // prompts shown by edit_terminal_line
  std::vector<std::string> commands;          // command lines run
  int fail_stdout_write = -1;                 // the write with this 0-based number fails (EPIPE)
  int stdout_write_count = 0;
  int interrupt = 0;  // what pending_interrupt reports
};

fake_process& fake();
void reset_fake();

}  // namespace platform

#endif  // ZEL_PLATFORM_PLATFORM_FAKE_H
