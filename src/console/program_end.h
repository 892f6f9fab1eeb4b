// The ends of the program: the pause before the end, the normal end with
// exit status 0, and the fatal input/output error exit with its diagnostic
// on standard error and the error number as exit status. Every end leaves
// the result files that are still open complete and closed.

#ifndef ZEL_CONSOLE_PROGRAM_END_H
#define ZEL_CONSOLE_PROGRAM_END_H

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

// Writes the pause notice and reads one line from standard input (at most
// 1024 bytes): Enter alone, or the end of input, ends the pause; anything
// else runs as a command and the pause begins again.
void pause_program();

// Closes whatever is still connected and ends the process with status 0.
[[noreturn]] void end_program();

// Writes the system's description of os (when it has a code) and one
// diagnostic line naming the error number, its description, the channel
// number and the file name on standard error; closes what is still
// connected; ends the process with error_number as its status.
[[noreturn]] void io_error_exit(int error_number, int channel_number,
                                std::string_view file_name, platform::os_error os = {});

#endif  // ZEL_CONSOLE_PROGRAM_END_H
