// The file dialogs, on the console.

#include "run/file_dialog.h"

#include "console/console_input.h"
#include "platform/platform.h"
#include "run/file_paths.h"

namespace {

// Only the filters' labels are shown under the kind; the patterns are not, and no reply is checked
// against them.
std::string dialog_heading(const dialog_description& dialog) {
  std::string heading = dialog.kind == dialog_kind::open ? "Open" : "Save As";
  heading += "\n";
  for (const file_filter& filter : dialog.filters) {
    heading += "  ";
    heading += filter.label;
    heading += "\n";
  }
  heading += "  Default extension: .";
  heading += dialog.default_extension;
  heading += "   Tab completes a name, Ctrl-D cancels.\n";
  return heading;
}

// Cuts at the last slash: "/w/run/a.zel" gives "/w/run", and "/a.zel", whose only slash is its
// first character, gives "/" rather than an empty name.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool resolve_reply(std::string_view reply, std::string_view default_extension,
                   std::string* path) {
  std::string full;
  if (!full_path_name(reply, &full)) return false;
  std::size_t slash = full.find_last_of('/');
  std::string_view last = std::string_view(full).substr(slash + 1);
  // For reply "grid" in /w with extension "zel", no entry /w/grid exists, so the path becomes
  // /w/grid.zel; an existing /w/grid, even a folder, is kept as typed.
  if (!last.empty() && last.find('.') == std::string_view::npos &&
      !platform::entry_exists(full)) {
    full += '.';
    full += default_extension;
  }
  // Only the folder is checked, so one rule serves both open and save.
  if (!platform::directory_exists(folder_of(full))) return false;
  *path = full;
  return true;
}

bool show_file_dialog(const dialog_description& dialog, std::string* buffer) {
  const bool interactive = platform::stdin_is_terminal();
  if (interactive) platform::write_stderr(dialog_heading(dialog));
  // A refused reply does not end the dialog: the next line is read in both modes, so a script's
  // following line is taken as the next try.
  for (;;) {
    std::string reply;
    bool got = interactive ? platform::edit_terminal_line("File name: ", *buffer, &reply)
                           : read_console_line(&reply);
    if (!got) return false;
    // An empty reply takes the initial name, which is resolved like a typed one.
    if (reply.empty()) {
      if (buffer->empty()) return false;
      reply = *buffer;
    }
    std::string path;
    if (resolve_reply(reply, dialog.default_extension, &path)) {
      *buffer = path;
      return true;
    }
    // The dialog accepts only a path in an existing folder.
    platform::write_stderr(reply + "\nThe folder does not exist. Check the path and try again.\n");
  }
}
