// The POSIX host's lexical path rules, which its files and its file prompt
// share.

#ifndef ZEL_PLATFORM_POSIX_PATHS_H
#define ZEL_PLATFORM_POSIX_PATHS_H

#include <string>
#include <string_view>

namespace platform::host {

// The absolute form of name against directory, normalised lexically: empty
// components and "." are dropped, ".." removes the component before it.
// Links are not resolved, and the name need not exist.
std::string absolute_path(std::string_view directory, std::string_view name);

// The folder part of a full path, without its last separator.
std::string folder_of(const std::string& path);

}  // namespace platform::host

#endif  // ZEL_PLATFORM_POSIX_PATHS_H
