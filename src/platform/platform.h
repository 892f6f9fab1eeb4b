// The platform layer: the only code that talks to the operating system.
//
// Everything here is a free function that reports failure as a value
// (os_error); deciding what a failure means, and which message ends the run,
// is left to the caller. Each platform implements all of it in a library of
// its own: POSIX (platform_posix_*.cc) for the program on Linux, and the
// in-memory stand-in for the unit tests (platform_fake*.cc, see
// platform_fake.h), which replaces the process, the terminal and the file
// choice and forwards files to the host's file system, where it can make
// chosen operations fail.

#ifndef ZEL_PLATFORM_PLATFORM_H
#define ZEL_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The platform's own error code (errno on POSIX systems); 0 means success.
// Only error_text interprets it.
struct os_error {
  int code = 0;
  bool failed() const { return code != 0; }
};

// An open file of the platform; what id holds is the platform's business.
struct file_handle {
  std::intptr_t id = -1;
  bool valid() const { return id >= 0; }
};

// ---- Process: standard streams, commands, signals, the end ----------------

// Called once at program start: a closed standard output pipe must show up as
// a failed write, not as a signal that kills the process.
void start_process();

// From catch_interrupts to restore_interrupts, an interrupt (Ctrl-C) or a
// termination request only marks the run as interrupted, which the search
// looks at between grid points so that the result files end after a whole
// group. Outside the search both end the program at once, as usual. An
// interrupt caught stays pending after restore_interrupts.
void catch_interrupts();
void restore_interrupts();

// Writes all of bytes to standard output (standard error) in one write where
// the system allows it; retries after short writes and EINTR.
os_error write_stdout(std::string_view bytes);
os_error write_stderr(std::string_view bytes);

// Reads at most capacity bytes from standard input; *got = 0 at its end.
os_error read_stdin(char* buffer, std::size_t capacity, std::size_t* got);

// Runs command_line through the system's command interpreter and waits for it;
// its outcome is not reported.
void run_command(const char* command_line);

// True when an interrupt was caught since catch_interrupts.
bool interrupt_pending();

// Ends the process as an interrupted program ends on this platform, so that
// whoever started it sees the usual status of an interrupt.
[[noreturn]] void end_as_interrupted();

// Ends the process with status. The only way the program ends.
[[noreturn]] void exit_process(int status);

// ---- The file choice ---------------------------------------------------------

enum class dialog_kind { open, save };

struct file_filter {
  std::string_view label;    // what the user reads
  std::string_view pattern;  // the names it selects, such as "*.zel"
};

struct file_choice {
  dialog_kind kind = dialog_kind::open;
  std::span<const file_filter> filters;  // the first is selected
  std::string_view default_extension;    // without its dot
};

// Lets the user choose one file, in the platform's own dialog. *buffer
// holds the initial file name on entry and the chosen full path on return;
// it is left as it was when no file is chosen. Returns false when none is:
// the user cancelled, or the dialog failed. Only a path in an existing
// folder is accepted.
bool choose_file(const file_choice& choice, std::string* buffer);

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

// Cuts the existing file of that name to length bytes, opening it only for
// that: for a file that the program has not open. length must not exceed
// the file's size (a longer one would extend the file with zeros).
os_error truncate_named_file(const std::string& name, std::uint64_t length);

os_error close_file(file_handle file);

// Gives the file from the name to, replacing a file of that name, in one
// step where the system allows it: readers see either the old file or the
// new one, never a part of it. Both names lie in the same folder.
os_error rename_file(const std::string& from, const std::string& to);

// Removes the file of that name.
os_error remove_file(const std::string& name);

// ---- File system queries ----------------------------------------------------

// The current directory, or false when the system reports none.
bool current_directory(std::string* directory);

// The absolute form of name against the current directory, in the
// platform's own form; the name need not exist. False when there is none.
bool full_path_name(std::string_view name, std::string* full);

// Where, in a full path, the file's own name begins (after the drive and
// the last folder separator) and where its extension begins (the last dot
// of the name; the path's size when it has none).
struct name_bounds {
  std::size_t name = 0;
  std::size_t extension = 0;
};
name_bounds locate_file_name(std::string_view path);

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
