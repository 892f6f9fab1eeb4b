// The file choice on POSIX systems, where no standard dialog exists.
//
// On a terminal the prompt shows the dialog on standard error (its kind,
// the filter list, the default extension) and reads the name on a line
// that can be edited and completed with Tab, pre-filled with the initial
// name. Otherwise it shows nothing and reads one line from standard input,
// so that scripts answer the dialogs one line each. Standard output stays
// the program's own dialogue either way.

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
  heading += "  Default extension: .";
  heading += choice.default_extension;
  heading += "   Tab completes a name, Ctrl-D cancels.\n";
  return heading;
}

// The chosen path for a reply: absolute, normalised lexically, and given
// the default extension when its last component has none and no entry of
// the name as typed exists. False when its folder does not exist, which a
// dialog refuses.
bool resolve_reply(std::string_view reply, std::string_view default_extension, std::string* path) {
  std::string full;
  if (!host::full_path_name(reply, &full)) return false;
  std::size_t slash = full.find_last_of('/');
  std::string_view last = std::string_view(full).substr(slash + 1);
  if (!last.empty() && last.find('.') == std::string_view::npos && !host::entry_exists(full)) {
    full += '.';
    full += default_extension;
  }
  if (!host::directory_exists(host::folder_of(full))) return false;
  *path = full;
  return true;
}

}  // namespace

bool choose_file(const file_choice& choice, std::string* buffer) {
  const bool interactive = stdin_is_terminal();
  if (interactive) write_stderr(dialog_heading(choice));
  for (;;) {
    std::string reply;
    bool got = interactive ? edit_terminal_line("File name: ", *buffer, &reply)
                           : read_stdin_line(&reply, kept_reply);
    if (!got) return false;
    if (reply.empty()) {
      if (buffer->empty()) return false;
      reply = *buffer;
    }
    std::string path;
    if (resolve_reply(reply, choice.default_extension, &path)) {
      *buffer = path;
      return true;
    }
    write_stderr(reply + "\nThe folder does not exist. Check the path and try again.\n");
  }
}

}  // namespace platform
