// zel_inspect's command line: --help, --version, and a command with its
// options and files, turned into an inspect_request and run.

#ifndef ZEL_INSPECT_COMMAND_LINE_H
#define ZEL_INSPECT_COMMAND_LINE_H

#include <string>
#include <vector>

#include "inspect/inspect_commands.h"

// The help, made from the commands' table: each command's section of it is
// written beside its options.
extern const std::string inspect_help_text;

// An option of a command as the messages name it, and its other spelling
// where it has one ("-o", "--output").
struct command_option {
  std::string command;
  std::string name;
  std::string long_name;  // empty when there is none
};

// Every option the parse takes: for the checks that the help and the
// manual page name them all.
std::vector<command_option> command_options();

// Parses args (without the program's name). False with *error, one line
// without the program's name, for a wrong command line. *done is set when
// the line asks for help or the version, whose text is then in *text.
bool parse_command_line(const std::vector<std::string>& args, inspect_request* request, bool* done,
                        std::string* text, std::string* error);

// The whole program: parses, runs the command, returns the exit status.
int run_inspector(const std::vector<std::string>& args);

#endif  // ZEL_INSPECT_COMMAND_LINE_H
