// The file choice on POSIX systems, where no standard dialog exists.
//
// On a terminal the prompt shows the dialog on standard error (its kind,
// the filter list) and reads the name on a line that can be edited and
// completed with Tab. As in the system's dialog, the initial name is the
// default: Enter alone takes it, a typed name replaces it, and Up brings it
// into the line. Otherwise the prompt shows nothing and reads one line from
// standard input, so that scripts answer the dialogs one line each, and a
// reply means the same path either way. Standard output stays the
// program's own dialogue.

#include <string>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/posix_paths.h"
#include "platform/posix_prompt.h"

namespace platform {

namespace {

// A file name longer than a path can be is refused anyway: no need to keep
// more of a runaway line than this.
constexpr std::size_t kept_reply = 64 * 1024;

std::string dialog_heading(const file_choice& choice) {
  std::string heading = choice.kind == dialog_kind::open ? "Open" : "Save As";
  heading += "\n";
  for (const file_filter& filter : choice.filters) {
    heading += "  ";
    heading += filter.label;
    heading += "\n";
  }
  heading +=
      "  Enter takes the name in brackets, Up recalls it, Tab completes a name, Ctrl-D "
      "cancels.\n";
  return heading;
}

// The extension a name typed without one gets: the one the first filter
// selects, as the system's dialog adds it with the first filter chosen, or
// the default extension when that filter takes every name.
std::string added_extension(const file_choice& choice) {
  if (!choice.filters.empty()) {
    const std::string_view pattern = choice.filters.front().pattern;
    if (pattern.size() > 2 && pattern.substr(0, 2) == "*." &&
        pattern.find_first_of("*?", 2) == std::string_view::npos) {
      return std::string(pattern.substr(2));
    }
  }
  return std::string(choice.default_extension);
}

std::string prompt_for(const std::string& initial) {
  return initial.empty() ? "File name: " : "File name [" + initial + "]: ";
}

// The chosen path for a reply: "~" for the home folder, absolute,
// normalised lexically, and given the extension when its last component
// has none and no entry of the name as typed exists. False when its folder
// does not exist, which a dialog refuses.
bool resolve_reply(std::string_view reply, std::string_view extension, std::string* path) {
  std::string full;
  if (!host::full_path_name(expand_home(reply), &full)) return false;
  std::size_t slash = full.find_last_of('/');
  std::string_view last = std::string_view(full).substr(slash + 1);
  if (!last.empty() && last.find('.') == std::string_view::npos && !host::entry_exists(full)) {
    full += '.';
    full += extension;
  }
  if (!host::directory_exists(host::folder_of(full))) return false;
  *path = full;
  return true;
}

}  // namespace

bool choose_file(const file_choice& choice, std::string* buffer) {
  const bool interactive = stdin_is_terminal();
  if (interactive) write_stderr(dialog_heading(choice));
  const std::string extension = added_extension(choice);
  std::string correct;  // a refused reply, back in the line for correction
  for (;;) {
    std::string reply;
    bool got = interactive ? edit_terminal_line(prompt_for(*buffer), *buffer, correct, &reply)
                           : read_stdin_line(&reply, kept_reply);
    if (!got) return false;
    if (reply.empty()) {
      if (buffer->empty()) return false;
      reply = *buffer;
    }
    std::string path;
    if (resolve_reply(reply, extension, &path)) {
      *buffer = path;
      return true;
    }
    // A terminal still shows the reply; a script's log needs it named.
    write_stderr((interactive ? std::string() : reply + "\n") +
                 "The folder does not exist. Check the path and try again.\n");
    correct = reply;
  }
}

}  // namespace platform
