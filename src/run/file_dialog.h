// The file dialogs: the user chooses the ZEL file to open and the two result
// files to save.
//
// On a terminal the dialog shows itself on standard error (its kind, the
// filter list, the default extension) and reads the name on a line that
// can be edited and completed with Tab, pre-filled with the initial name.
// Otherwise it shows nothing and reads one line from standard input, so
// that scripts answer the dialogs one line each. Standard output stays the
// program's own dialogue either way.

#ifndef ZEL_RUN_FILE_DIALOG_H
#define ZEL_RUN_FILE_DIALOG_H

#include <span>
#include <string>
#include <string_view>

enum class dialog_kind { open, save };

struct file_filter {
  std::string_view label;
  std::string_view pattern;
};

struct dialog_description {
  dialog_kind kind = dialog_kind::open;
  std::span<const file_filter> filters;
  std::string_view default_extension;  // without its dot
};

// Shows the dialog. *buffer holds the initial file name on entry and the
// chosen full path on return; it is left as it was when no file is chosen.
// Returns false when no file is chosen: the end of input, or an empty reply
// with no initial name. A reply is made absolute against the current
// directory, normalised lexically, and given the default extension when
// its last component has none and no entry of the name as typed exists. A
// reply whose folder does not exist is refused and the dialog asks again.
bool show_file_dialog(const dialog_description& dialog, std::string* buffer);

// The chosen path for a reply, as above: false when its folder does not exist.
bool resolve_reply(std::string_view reply, std::string_view default_extension,
                   std::string* path);

#endif  // ZEL_RUN_FILE_DIALOG_H
