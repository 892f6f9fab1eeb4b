// Line editing on a terminal, for the interactive file prompts.
//
// With libedit the line can be edited and file names completed with Tab, as
// in a shell; without it the prompt reads a plain line.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

#if ZEL_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace platform {

#if ZEL_HAVE_LIBEDIT

namespace {

std::string pending_initial;

int insert_initial() {
  rl_insert_text(pending_initial.c_str());
  rl_startup_hook = nullptr;
  return 0;
}

}  // namespace

bool edit_terminal_line(std::string_view prompt, std::string_view initial,
                        std::string* line) {
  // libedit shows its prompt on its output stream: standard error keeps
  // standard output the program's own dialogue.
  rl_outstream = stderr;
  rl_instream = stdin;
  pending_initial.assign(initial);
  rl_startup_hook = insert_initial;
  std::string prompt_text(prompt);
  char* text = readline(prompt_text.c_str());
  rl_startup_hook = nullptr;
  if (text == nullptr) {
    write_stderr("\n");
    return false;
  }
  line->assign(text);
  if (!line->empty()) add_history(text);
  std::free(text);
  return true;
}

#else

bool edit_terminal_line(std::string_view prompt, std::string_view initial,
                        std::string* line) {
  std::string shown(prompt);
  if (!initial.empty()) {
    shown += "[";
    shown += initial;
    shown += "] ";
  }
  write_stderr(shown);
  line->clear();
  for (;;) {
    char c;
    std::size_t got = 0;
    if (read_stdin(&c, 1, &got).failed() || got == 0) return !line->empty();
    if (c == '\n') break;
    line->push_back(c);
  }
  if (line->empty()) line->assign(initial);
  return true;
}

#endif

}  // namespace platform
