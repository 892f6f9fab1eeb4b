// zel_inspect's command line: --help, --version, and a command with its
// options and files, turned into an inspect_request and run.

#ifndef ZEL_INSPECT_COMMAND_LINE_H
#define ZEL_INSPECT_COMMAND_LINE_H

#include <string>
#include <vector>

#include "inspect/inspect_commands.h"

extern const char* const inspect_help_text;

// Parses args (without the program's name). False with *error, one line
// without the program's name, for a wrong command line. *done is set when
// the line asks for help or the version, whose text is then in *text.
bool parse_command_line(const std::vector<std::string>& args, inspect_request* request, bool* done,
                        std::string* text, std::string* error);

// The whole program: parses, runs the command, returns the exit status.
int run_inspector(const std::vector<std::string>& args);

#endif  // ZEL_INSPECT_COMMAND_LINE_H
