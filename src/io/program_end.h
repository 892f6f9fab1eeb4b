// The ends of the program: the normal end with exit status 0, and the
// fatal input/output error exit with its diagnostic on standard error and
// the error number as exit status. Every end leaves the units that are
// still open complete and closed.

#ifndef ZEL_IO_PROGRAM_END_H
#define ZEL_IO_PROGRAM_END_H

#include <string_view>

#include "io/open_units.h"
#include "platform/platform.h"

// Closes whatever is still connected and ends the process with status 0.
[[noreturn]] void end_program();

// Writes the system's description of os (when it has a code) and one
// diagnostic line naming the error number, its description, the channel
// number and the file name on standard error; closes what is still
// connected; ends the process with error_number as its status.
[[noreturn]] void io_error_exit(int error_number, int channel_number, std::string_view file_name,
                                platform::os_error os = {});

// io_error_exit for a unit's failure.
[[noreturn]] void io_error_exit(const unit_failure& failure);

// Ends the program as failure says, when it is one; returns otherwise.
void end_on_failure(const unit_failure& failure);

#endif  // ZEL_IO_PROGRAM_END_H
