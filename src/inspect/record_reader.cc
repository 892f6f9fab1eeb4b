// Opening and measuring a result file, and filling the record reader's
// block with one system read.

#include "inspect/record_reader.h"

#include <algorithm>

// Only the opening and the size query can fail here; a handle that opened but could not be
// measured is closed again, so nothing stays open on a false return.
bool open_record_file(const std::string& name, record_file* file, std::string* error) {
  platform::file_handle handle;
  if (platform::os_error e = platform::open_for_reading(name, &handle); e.failed()) {
    *error = "cannot open " + name + ": " + platform::error_text(e);
    return false;
  }
  std::uint64_t bytes = 0;
  if (platform::os_error e = platform::file_size(handle, &bytes); e.failed()) {
    *error = "cannot read " + name + ": " + platform::error_text(e);
    platform::close_file(handle);
    return false;
  }
  file->name = name;
  file->handle = handle;
  file->bytes = bytes;
  // The division rounds down, so trailing bytes that do not fill a record are not counted here;
  // open_pair rejects such a file as corrupt.
  file->records = static_cast<std::int64_t>(bytes / 4);
  return true;
}

void close_record_file(record_file& file) {
  // The handle is reset after each close, so closing twice, or closing a file whose handle is not
  // valid, does nothing.
  if (!file.handle.valid()) return;
  // Nothing was written: a failed close loses nothing.
  platform::close_file(file.handle);
  file.handle = {};
}

// No larger than the file: a small file costs a small block.
record_reader::record_reader(const record_file& file, std::size_t block_bytes)
    : file_(&file),
      block_(
          std::max<std::size_t>(4, std::min<std::uint64_t>(block_bytes, file.bytes + 3) / 4 * 4)) {}

bool record_reader::fill(std::int64_t r) {
  // After one failure every later fill fails at once and keeps the first message.
  if (!failure_.empty()) return false;
  // Cleared first so that a failed fill leaves no stale block for get or span to serve.
  held_ = 0;
  if (r < 1 || r > file_->records) {
    failure_ =
        "cannot read " + file_->name + ": record " + std::to_string(r) + " lies beyond its end";
    return false;
  }
  // The smaller of the records left from r and the block's capacity: with 10 records, r = 8 and a
  // 4-record block, 3 records (12 bytes) are read from byte 28.
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(file_->records - r + 1, static_cast<std::int64_t>(block_.size() / 4)));
  std::size_t got = 0;
  ++reads_;
  const platform::os_error e = platform::read_at(
      file_->handle, 4 * static_cast<std::uint64_t>(r - 1), block_.data(), 4 * wanted, &got);
  if (e.failed()) {
    failure_ = "cannot read " + file_->name + ": " + platform::error_text(e);
    return false;
  }
  // Fewer than 4 bytes means record r itself is gone; extra bytes beyond whole records are dropped
  // by got / 4.
  if (got < 4) {
    failure_ = "cannot read " + file_->name + ": it became shorter while it was read";
    return false;
  }
  first_ = r;
  held_ = static_cast<std::int64_t>(got / 4);
  return true;
}
