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
// line editing and file name completion. The line starts with start in it
// (a reply to correct), and Up brings recall into it (the initial name, which
// the prompt offers as its default). The line end is not part of *line.
// Returns false when the user cancels (Ctrl-D anywhere in the line, or the
// end of input), after ending the terminal's line.
bool edit_terminal_line(std::string_view prompt, std::string_view recall, std::string_view start,
                        std::string* line);

// name with a leading "~" or "~/" standing for the home folder, as a shell
// reads it; any other name as it is.
std::string expand_home(std::string_view name);

// Takes one line of standard input, without its LF and a CR before it, at
// most keep bytes of it (the rest of a longer line is taken and dropped).
// Nothing after the line's LF is lost: the next read of standard input
// gets it. Returns false when the input had already ended.
bool read_stdin_line(std::string* line, std::size_t keep);

}  // namespace platform

#endif  // ZEL_PLATFORM_POSIX_PROMPT_H
