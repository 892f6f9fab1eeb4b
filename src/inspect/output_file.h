// The files the inspector writes besides standard output (pictures, tables
// of labels or points). Each goes to a new file beside its name and takes
// the name's place only once it is whole, so that a failure leaves the old
// file and never half a new one; and a name may be replaced only when it
// holds a file that the inspector wrote itself, which it tells by how the
// file begins: a name given by mistake must not cost the user a ZEL or
// result file.

#ifndef ZEL_INSPECT_OUTPUT_FILE_H
#define ZEL_INSPECT_OUTPUT_FILE_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The name an output is written under until it is whole.
std::string output_temporary_name(const std::string& name);

// True when name does not exist or begins with one of openings. False with
// the reason, "will not replace NAME: it is not WHAT", otherwise.
bool may_replace_output(const std::string& name, std::initializer_list<std::string_view> openings,
                        std::string_view what, std::string* error);

// An output in the making: text is collected and written to the temporary
// file a megabyte at a time; commit renames it to the name. A file never
// committed is removed with its temporary name.
class output_file {
 public:
  explicit output_file(std::string name) : name_(std::move(name)) {}
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Creates the temporary file; false with the reason.
  bool open(std::string* error);
  void put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= flush_bytes) flush();
  }
  // Writes what is left, closes and renames; false with the reason, the
  // temporary file then removed and the name as it was.
  bool commit(std::string* error);

 private:
  static constexpr std::size_t flush_bytes = std::size_t{1} << 20;
  void flush();

  std::string name_;
  std::string buffer_;
  platform::file_handle file_;
  bool opened_ = false;
  std::uint64_t offset_ = 0;
  platform::os_error error_;
};

// The whole of text as the file name, through output_file.
bool write_output(const std::string& name, std::string_view text, std::string* error);

#endif  // ZEL_INSPECT_OUTPUT_FILE_H
