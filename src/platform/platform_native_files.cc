// Opening, writing and closing files for the program: the host's own,
// unchanged. The test stand-in has its own versions of these, with faults.

#include "platform/host.h"
#include "platform/platform.h"

namespace platform {

std::string error_text(os_error error) { return host::error_text(error); }

os_error open_for_reading(const std::string& name, file_handle* file) {
  return host::open_for_reading(name, file);
}

os_error create_new_file(const std::string& name, file_handle* file) {
  return host::create_new_file(name, file);
}

os_error create_or_replace_file(const std::string& name, file_handle* file) {
  return host::create_or_replace_file(name, file);
}

os_error write_at(file_handle file, std::uint64_t offset, std::string_view bytes,
                  std::size_t* written) {
  return host::write_at(file, offset, bytes, written);
}

os_error write_pair_at(file_handle file, std::uint64_t offset, std::string_view first,
                       std::string_view second, std::size_t* written) {
  return host::write_pair_at(file, offset, first, second, written);
}

os_error truncate_named_file(const std::string& name, std::uint64_t length) {
  return host::truncate_named_file(name, length);
}

os_error close_file(file_handle file) { return host::close_file(file); }

}  // namespace platform
