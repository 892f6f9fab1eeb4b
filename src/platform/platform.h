// The platform layer: the only code that talks to the operating system.
//
// Everything here is a free function that reports failure as a value
// (os_error); deciding what a failure means, and which message ends the run,
// is left to the caller. Two implementations of the process part exist: the
// real one for the program (platform_posix_process.cc) and an in-memory one
// for the unit tests (platform_fake_process.cc, see platform_fake.h). The file
// part (platform_posix_files.cc) is shared by both.

#ifndef ZEL_PLATFORM_PLATFORM_H
#define ZEL_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// An operating-system error code (errno); 0 means success.
struct os_error {
  int code = 0;
  bool failed() const { return code != 0; }
};

// An open file of the operating system; fd < 0 means none.
struct file_handle {
  int fd = -1;
  bool valid() const { return fd >= 0; }
};

// ---- Process: standard streams, commands, signals, the end ----------------

// Called once at program start: a closed standard output pipe must show up as
// a failed write, not as a signal that kills the process.
void start_process();

// From catch_interrupts to restore_interrupts, an interrupt (SIGINT) or a
// termination request (SIGTERM) only sets a flag, which the search looks at
// between grid points so that the result files end after a whole group.
// Outside the search both end the program at once, as usual. A signal
// caught stays pending after restore_interrupts.
void catch_interrupts();
void restore_interrupts();

// Writes all of bytes to standard output (standard error) in one write where
// the system allows it; retries after short writes and EINTR.
os_error write_stdout(std::string_view bytes);
os_error write_stderr(std::string_view bytes);

// Reads at most capacity bytes from standard input; *got = 0 at its end.
os_error read_stdin(char* buffer, std::size_t capacity, std::size_t* got);

// True when standard input is a terminal: the file dialogs then prompt on
// standard error with line editing; otherwise they read plain lines.
bool stdin_is_terminal();

// Runs command_line through the system's command interpreter and waits for it;
// its outcome is not reported.
void run_command(const char* command_line);

// The signal caught since catch_interrupts, or 0 when none was.
int pending_interrupt();

// Ends the process with the default action of signal_number (so that the
// parent sees the usual status of that signal).
[[noreturn]] void end_by_signal(int signal_number);

// Ends the process with status. The only way the program ends.
[[noreturn]] void exit_process(int status);

// ---- Terminal ---------------------------------------------------------------

// Shows prompt on standard error and reads one line from the terminal with
// line editing and file name completion, pre-filled with initial. The line
// end is not part of *line. Returns false at the end of input (Ctrl-D).
bool edit_terminal_line(std::string_view prompt, std::string_view initial, std::string* line);

// ---- Files ------------------------------------------------------------------

// The operating system's description of error (one line, no line end).
std::string error_text(os_error error);

// Opens an existing file for reading only.
os_error open_for_reading(const std::string& name, file_handle* file);

// Reads at most capacity bytes; *got = 0 at the end of the file.
os_error read_file(file_handle file, char* buffer, std::size_t capacity, std::size_t* got);

// Reads up to capacity bytes starting at offset, without moving the file's
// position; *got is less than capacity only at the end of the file.
os_error read_at(file_handle file, std::uint64_t offset, char* buffer, std::size_t capacity,
                 std::size_t* got);

// The file's length in bytes.
os_error file_size(file_handle file, std::uint64_t* size);

// Creates a new file for writing only. Fails when any entry of that name
// already exists, so that no other program's file is ever overwritten.
os_error create_new_file(const std::string& name, file_handle* file);

// Creates the file for writing only, or empties the one of that name that
// exists: for output the user names on purpose.
os_error create_or_replace_file(const std::string& name, file_handle* file);

// Writes bytes at offset. *written is the number of bytes that reached the
// file, which is less than bytes.size() only when an error is returned.
os_error write_at(file_handle file, std::uint64_t offset, std::string_view bytes,
                  std::size_t* written);

// Writes first and then second at offset, as one run of bytes, in as few
// system calls as the system allows. *written is as for write_at.
os_error write_pair_at(file_handle file, std::uint64_t offset, std::string_view first,
                       std::string_view second, std::size_t* written);

// Cuts the file to length bytes.
os_error truncate_file(file_handle file, std::uint64_t length);

os_error close_file(file_handle file);

// ---- File system queries ----------------------------------------------------

// The current directory, or false when the system reports none.
bool current_directory(std::string* directory);

// True when the file system has an entry of this name of any kind: a file,
// a directory, or a link, even one that points nowhere.
bool entry_exists(const std::string& name);

// True when name is an existing directory (links followed).
bool directory_exists(const std::string& name);

// ---- Machine ----------------------------------------------------------------

// The number of processors this process may run on (at least 1).
unsigned usable_cores();

}  // namespace platform

#endif  // ZEL_PLATFORM_PLATFORM_H
