// Names of files as the run uses them:
// the existence test of the file checks, and the split of a path into the
// name and extension shown in the file report.

#ifndef ZEL_RUN_FILE_PATHS_H
#define ZEL_RUN_FILE_PATHS_H

#include <string>
#include <string_view>

// Whether the file system has an entry of this name, of any kind. Only the
// first 256 characters count, without leading and trailing blanks and
// NULs; the absolute form is tested when it has at most 256 characters.
bool name_exists(std::string_view name);

struct name_parts {
  std::string name;       // at most 255 characters
  std::string extension;  // from the last dot of the name on; may be empty
};

// Splits a chosen path into the file's name and extension (without its
// folder). A path whose absolute form needs 260 characters or more gives two
// empty parts.
name_parts split_file_name(std::string_view path);

// The name shown in the file report: the name part without trailing blanks
// followed by the extension part without trailing blanks.
std::string display_name(const name_parts& parts);

#endif  // ZEL_RUN_FILE_PATHS_H
