// Output files through a temporary name and a rename, replacing only the
// inspector's own files.

#include "inspect/output_file.h"

#include <algorithm>
#include <vector>

// A fixed suffix on the name itself, so the temporary file lies in the same folder as its target
// and the rename stays within one place.
std::string output_temporary_name(const std::string& name) { return name + ".zel_inspect-tmp"; }

bool may_replace_output(const std::string& name, std::initializer_list<std::string_view> openings,
                        std::string_view what, std::string* error) {
  // A name that does not exist may always be written.
  if (!platform::entry_exists(name)) return true;
  platform::file_handle file;
  const platform::os_error e = platform::open_for_reading(name, &file);
  if (e.failed()) {
    *error = "will not replace " + name + ": " + platform::error_text(e);
    return false;
  }
  std::size_t longest = 0;
  for (std::string_view opening : openings) longest = std::max(longest, opening.size());
  // Only as many bytes as the longest opening are read; a shorter file is compared on what it
  // holds.
  std::string start(longest, '\0');
  std::size_t got = 0;
  const platform::os_error read = platform::read_at(file, 0, start.data(), start.size(), &got);
  platform::close_file(file);
  if (read.failed()) {
    *error = "will not replace " + name + ": " + platform::error_text(read);
    return false;
  }
  start.resize(got);
  for (std::string_view opening : openings) {
    // When start is shorter than an opening, substr returns the shorter text and the comparison
    // fails. An empty file therefore matches no non-empty opening.
    if (start.substr(0, opening.size()) == opening) return true;
  }
  *error = "will not replace " + name + ": it is not " + std::string(what);
  return false;
}

// Runs only for a file opened and never committed. commit clears opened_, so a committed name is
// never removed here.
output_file::~output_file() {
  if (!opened_) return;
  platform::close_file(file_);
  platform::remove_file(output_temporary_name(name_));
}

bool output_file::open(std::string* error) {
  const std::string temporary = output_temporary_name(name_);
  const platform::os_error e = platform::create_new_file(temporary, &file_);
  if (e.failed()) {
    *error =
        "cannot write " + name_ + ": cannot create " + temporary + ": " + platform::error_text(e);
    return false;
  }
  opened_ = true;
  // Room beyond flush_bytes, since one put may carry the buffer past the threshold before it is
  // flushed.
  buffer_.reserve(flush_bytes + flush_bytes / 8);
  return true;
}

void output_file::flush() {
  // After a failure nothing more is written; commit reports it.
  if (!error_.failed() && !buffer_.empty()) {
    std::size_t written = 0;
    // offset_ advances by what was written even on failure, but error_ then stops every later
    // write.
    error_ = platform::write_at(file_, offset_, buffer_, &written);
    offset_ += written;
  }
  buffer_.clear();
}

bool output_file::commit(std::string* error) {
  flush();
  // The first failure wins: a write error, then a failed close, then a failed rename.
  platform::os_error e = error_;
  const platform::os_error closed = platform::close_file(file_);
  // Cleared before any failure is reported, so the destructor neither closes the handle twice nor
  // removes the name.
  opened_ = false;
  const std::string temporary = output_temporary_name(name_);
  if (!e.failed()) e = closed;
  if (!e.failed()) e = platform::rename_file(temporary, name_);
  if (e.failed()) {
    *error = "cannot write " + name_ + ": " + platform::error_text(e);
    // The temporary file is removed while the name keeps its old file.
    platform::remove_file(temporary);
    return false;
  }
  return true;
}

bool write_output(const std::string& name, std::string_view text, std::string* error) {
  output_file file(name);
  if (!file.open(error)) return false;
  file.put(text);
  return file.commit(error);
}
