// Result files.

#include "search/result_file.h"

#include <array>
#include <bit>
#include <cstddef>

#include "console/program_end.h"

namespace {

// Only this many characters of a chosen name count, as the file checks
// look at no more than this many either.
constexpr std::size_t name_limit = 256;

// The run opens two result files; a few more slots cost nothing.
constexpr std::size_t max_open_files = 8;

// The files that every end of the program still has to close. The run owns
// the records; this list only points at them while they are open.
std::array<result_file*, max_open_files> open_files{};

// The first free place in the list, or none when it is full.
result_file** free_slot() {
  for (result_file*& slot : open_files) {
    if (slot == nullptr) return &slot;
  }
  return nullptr;
}

void unregister_file(const result_file* file) {
  for (result_file*& slot : open_files) {
    if (slot == file) slot = nullptr;
  }
}

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Takes the file out of the list and marks it closed before the system is
// asked, so that whatever happens next never closes its handle twice.
platform::os_error release_file(result_file& file) {
  unregister_file(&file);
  file.open = false;
  const platform::os_error error = platform::close_file(file.handle);
  file.handle = platform::file_handle{};
  return error;
}

void write_bits(result_file& file, std::int64_t r, std::uint32_t bits) {
  if (r < 1 || r > max_record_number) {
    io_error_exit(error_record_number, file.channel, file.name);
  }
  // r - 1 < 2^31, so the product needs 34 bits: computed in 64.
  const std::uint64_t offset = 4 * static_cast<std::uint64_t>(r - 1);
  const char bytes[4] = {
      static_cast<char>(bits & 0xffu),
      static_cast<char>((bits >> 8) & 0xffu),
      static_cast<char>((bits >> 16) & 0xffu),
      static_cast<char>((bits >> 24) & 0xffu),
  };
  std::size_t written = 0;
  const platform::os_error error =
      platform::write_at(file.handle, offset, std::string_view(bytes, sizeof bytes), &written);
  if (error.failed()) {
    // A reader must be able to trust that the file ends after a whole
    // record. Records only ever extend the file, so cutting it back to
    // this record's offset removes exactly the bytes that got through. Should
    // that fail too, the write's error is still the one to report.
    if (written > 0) platform::truncate_file(file.handle, offset);
    io_error_exit(error_write, file.channel, file.name, error);
  }
}

}  // namespace

bool open_result_file(std::string_view name, int channel, result_file* file) {
  result_file** slot = free_slot();
  if (file->open || slot == nullptr) return false;
  const std::string chosen(trim_blanks(name.substr(0, name_limit)));
  if (chosen.empty()) return false;
  platform::file_handle handle;
  if (platform::create_new_file(chosen, &handle).failed()) return false;
  file->name = chosen;
  file->channel = channel;
  file->handle = handle;
  file->open = true;
  *slot = file;
  return true;
}

void write_record(result_file& file, std::int64_t r, std::int32_t value) {
  write_bits(file, r, static_cast<std::uint32_t>(value));
}

void write_record(result_file& file, std::int64_t r, float value) {
  write_bits(file, r, std::bit_cast<std::uint32_t>(value));
}

void close_result_file(result_file& file) {
  const platform::os_error error = release_file(file);
  if (error.failed()) io_error_exit(error_close, file.channel, file.name, error);
}

void close_open_result_files() {
  // Every file is closed before a failure is reported: the report's own call
  // of this function then finds nothing left to close, and a file that fails
  // to close does not keep the others open.
  result_file* failed_file = nullptr;
  platform::os_error failure;
  for (result_file*& slot : open_files) {
    if (slot == nullptr) continue;
    result_file* file = slot;
    const platform::os_error error = release_file(*file);
    if (error.failed() && failed_file == nullptr) {
      failed_file = file;
      failure = error;
    }
  }
  if (failed_file != nullptr) {
    io_error_exit(error_close, failed_file->channel, failed_file->name, failure);
  }
}
