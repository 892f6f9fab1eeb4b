// What the POSIX file prompt takes from the rest of the POSIX platform:
// the terminal's line editor and plain lines of standard input.

#ifndef ZEL_PLATFORM_POSIX_PROMPT_H
#define ZEL_PLATFORM_POSIX_PROMPT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// True when standard input is a terminal: the prompt then shows itself on
// standard error with line editing; otherwise it reads plain lines.
bool stdin_is_terminal();

// Shows prompt on standard error and reads one line from the terminal with
// line editing and file name completion, pre-filled with initial. The line
// end is not part of *line. Returns false at the end of input (Ctrl-D).
bool edit_terminal_line(std::string_view prompt, std::string_view initial, std::string* line);

// Takes one line of standard input, without its LF and a CR before it, at
// most keep bytes of it (the rest of a longer line is taken and dropped).
// Nothing after the line's LF is lost: the next read of standard input
// gets it. Returns false when the input had already ended.
bool read_stdin_line(std::string* line, std::size_t keep);

}  // namespace platform

#endif  // ZEL_PLATFORM_POSIX_PROMPT_H
