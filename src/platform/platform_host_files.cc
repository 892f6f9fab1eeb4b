// The file operations and path queries that every platform library hands
// straight to the host: the program's and the test stand-in's alike (the
// stand-in adds its faults only to opening, writing and closing).

#include "platform/host.h"
#include "platform/platform.h"

namespace platform {

os_error read_file(file_handle file, char* buffer, std::size_t capacity, std::size_t* got) {
  return host::read_file(file, buffer, capacity, got);
}

os_error read_at(file_handle file, std::uint64_t offset, char* buffer, std::size_t capacity,
                 std::size_t* got) {
  return host::read_at(file, offset, buffer, capacity, got);
}

os_error file_size(file_handle file, std::uint64_t* size) { return host::file_size(file, size); }

os_error truncate_file(file_handle file, std::uint64_t length) {
  return host::truncate_file(file, length);
}

os_error rename_file(const std::string& from, const std::string& to) {
  return host::rename_file(from, to);
}

os_error remove_file(const std::string& name) { return host::remove_file(name); }

bool current_directory(std::string* directory) { return host::current_directory(directory); }

bool full_path_name(std::string_view name, std::string* full) {
  return host::full_path_name(name, full);
}

name_bounds locate_file_name(std::string_view path) { return host::locate_file_name(path); }

bool entry_exists(const std::string& name) { return host::entry_exists(name); }

bool directory_exists(const std::string& name) { return host::directory_exists(name); }

}  // namespace platform
