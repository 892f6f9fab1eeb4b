// The host's own files, paths and folders, inside the platform layer: the
// program's platform library hands these straight to its callers, and the
// test stand-in forwards to them, so that unit tests work on real files of
// the machine they run on. Declared once, implemented once per host.

#ifndef ZEL_PLATFORM_HOST_H
#define ZEL_PLATFORM_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::host {

std::string error_text(os_error error);
os_error open_for_reading(const std::string& name, file_handle* file);
os_error read_file(file_handle file, char* buffer, std::size_t capacity, std::size_t* got);
os_error read_at(file_handle file, std::uint64_t offset, char* buffer, std::size_t capacity,
                 std::size_t* got);
os_error file_size(file_handle file, std::uint64_t* size);
os_error create_new_file(const std::string& name, file_handle* file);
os_error create_or_replace_file(const std::string& name, file_handle* file);
os_error write_at(file_handle file, std::uint64_t offset, std::string_view bytes,
                  std::size_t* written);
os_error write_pair_at(file_handle file, std::uint64_t offset, std::string_view first,
                       std::string_view second, std::size_t* written);
os_error truncate_file(file_handle file, std::uint64_t length);
os_error truncate_named_file(const std::string& name, std::uint64_t length);
os_error close_file(file_handle file);
os_error rename_file(const std::string& from, const std::string& to);
os_error remove_file(const std::string& name);

bool current_directory(std::string* directory);
bool full_path_name(std::string_view name, std::string* full);
name_bounds locate_file_name(std::string_view path);
bool entry_exists(const std::string& name);
bool directory_exists(const std::string& name);

}  // namespace platform::host

#endif  // ZEL_PLATFORM_HOST_H
