// Result files.

#include "search/result_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <new>

#include "console/console_line.h"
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

// Takes the file out of the list and marks it closed before the system is
// asked, so that whatever happens next never closes its handle twice.
platform::os_error release_file(result_file& file) {
  unregister_file(&file);
  file.open = false;
  const platform::os_error error = platform::close_file(file.handle);
  file.handle = platform::file_handle{};
  return error;
}

// Once a write has failed, no result file may end after the last whole
// record of the file that failed, so that the files stay paired record by
// record whatever the end.
std::int64_t record_limit = max_record_number;

// Writes the whole records head and then run, the first of them record
// first, as far as the record limit allows, and sets *through to the last
// record the file then holds. On a failure the file is left ending after a
// whole record and the system's error is returned.
platform::os_error put_records(result_file& file, std::int64_t first, std::string_view head,
                               std::string_view run, std::int64_t* through) {
  *through = first - 1;
  std::size_t size = head.size() + run.size();
  const std::int64_t records = static_cast<std::int64_t>(size / 4);
  if (first + records - 1 > record_limit) {
    size = first > record_limit ? 0 : static_cast<std::size_t>(record_limit - first + 1) * 4;
    if (size <= head.size()) {
      head = head.substr(0, size);
      run = {};
    } else {
      run = run.substr(0, size - head.size());
    }
  }
  if (size == 0) return {};
  // r - 1 < 2^31, so the offset needs 34 bits: computed in 64.
  const std::uint64_t offset = 4 * static_cast<std::uint64_t>(first - 1);
  std::size_t written = 0;
  const platform::os_error error =
      run.empty() ? platform::write_at(file.handle, offset, head, &written)
                  : platform::write_pair_at(file.handle, offset, head, run, &written);
  const std::int64_t whole = static_cast<std::int64_t>(written / 4);
  *through = first - 1 + whole;
  if (*through > file.records_in_file) file.records_in_file = *through;
  if (error.failed() && written % 4 != 0) {
    // A reader must be able to trust that the file ends after a whole
    // record. Records only ever extend the file, so cutting it back removes
    // exactly the part of a record that got through. Should that fail too,
    // the write's error is still the one to report.
    platform::truncate_file(file.handle, offset + 4 * static_cast<std::uint64_t>(whole));
  }
  return error;
}

// Writes size bytes of whole records, the first of them record first; a
// failure ends the program, no file then keeping a record after the last
// whole one of this file.
void hand_over(result_file& file, std::int64_t first, const char* bytes, std::size_t size) {
  std::int64_t through = 0;
  const platform::os_error error =
      put_records(file, first, std::string_view(bytes, size), {}, &through);
  if (error.failed()) {
    record_limit = through;
    io_error_exit(error_write, file.channel, file.name, error);
  }
}

void flush(result_file& file) {
  if (file.buffered == 0) return;
  // Emptied first: the exit that a failure calls flushes every file again.
  const std::size_t size = file.buffered;
  file.buffered = 0;
  hand_over(file, file.buffer_first, file.buffer.get(), size);
}

// After a failed write the other files give up the records the failed one
// could not take.
void cut_to_limit(result_file& file) {
  if (file.records_in_file <= record_limit) return;
  platform::truncate_file(file.handle, 4 * static_cast<std::uint64_t>(record_limit));
  file.records_in_file = record_limit;
}

bool any_open() {
  for (result_file* slot : open_files) {
    if (slot != nullptr) return true;
  }
  return false;
}

}  // namespace

bool open_result_file(std::string_view name, int channel, result_file* file,
                      std::size_t buffer_bytes) {
  result_file** slot = free_slot();
  if (file->open || slot == nullptr) return false;
  const std::string chosen(trim_blanks(name.substr(0, name_limit)));
  if (chosen.empty()) return false;
  platform::file_handle handle;
  if (platform::create_new_file(chosen, &handle).failed()) return false;
  // A new run of files starts unlimited by an earlier failure.
  if (!any_open()) record_limit = max_record_number;
  *file = result_file{};
  file->name = chosen;
  file->channel = channel;
  file->handle = handle;
  file->open = true;
  if (buffer_bytes >= 4) {
    // Without memory for a buffer the file is still correct, only slower.
    file->buffer.reset(new (std::nothrow) char[buffer_bytes]);
    if (file->buffer) file->capacity = buffer_bytes / 4 * 4;
  }
  *slot = file;
  return true;
}

void write_record_slowly(result_file& file, std::int64_t r, std::uint32_t bits) {
  if (r < 1 || r > max_record_number) {
    // Every record before this one still reaches the file: the exit
    // flushes them.
    io_error_exit(error_record_number, file.channel, file.name);
  }
  // The buffer is full, or r does not extend it: every file hands its
  // records over, so that the files stay paired.
  if (file.buffered > 0) flush_result_files();
  char bytes[4];
  encode_record(bytes, bits);
  if (file.capacity == 0) {
    hand_over(file, r, bytes, sizeof bytes);
    return;
  }
  std::copy(bytes, bytes + 4, file.buffer.get());
  file.buffered = 4;
  file.buffer_first = r;
  file.next_record = r + 1;
}

namespace {

// Room for whole records that extend the buffer from record r on.
std::size_t room_from(const result_file& file, std::int64_t r) {
  if (file.capacity == 0 || file.buffered == 0 || r != file.next_record) return 0;
  return (file.capacity - file.buffered) / 4;
}

// Both buffers take the same records.
void append_pairs(result_file& first, result_file& second, const std::uint32_t* first_values,
                  const std::uint32_t* second_values, std::size_t n) {
  char* a = first.buffer.get() + first.buffered;
  char* b = second.buffer.get() + second.buffered;
  for (std::size_t k = 0; k < n; ++k) {
    encode_record(a + 4 * k, first_values[k]);
    encode_record(b + 4 * k, second_values[k]);
  }
  for (result_file* file : {&first, &second}) {
    file->buffered += 4 * n;
    file->next_record += static_cast<std::int64_t>(n);
  }
}

// Runs at least this long go to the system straight from the caller's
// memory, behind what is buffered, in one call per file: copying them into
// the buffers first would cost more than the call.
constexpr std::size_t direct_records = 2048;

// Hands over what file has buffered and then run, which extends it from
// record r on.
platform::os_error put_with_buffer(result_file& file, std::int64_t r, std::string_view run,
                                   std::int64_t* through) {
  const std::int64_t start = file.buffered != 0 ? file.buffer_first : r;
  const std::string_view head(file.buffer.get(), file.buffered);
  file.buffered = 0;  // emptied first: the exit that a failure calls flushes every file again
  return put_records(file, start, head, run, through);
}

void write_directly(result_file& first, result_file& second, std::int64_t r,
                    const std::uint32_t* first_values, const std::uint32_t* second_values,
                    std::size_t n) {
  const std::string_view first_run(reinterpret_cast<const char*>(first_values), 4 * n);
  const std::string_view second_run(reinterpret_cast<const char*>(second_values), 4 * n);
  std::int64_t through = 0;
  const platform::os_error error = put_with_buffer(first, r, first_run, &through);
  if (error.failed()) {
    // The second file still takes the records the first one did, so that
    // both end after the same whole record, as with buffered records.
    record_limit = through;
    std::int64_t second_through = 0;
    put_with_buffer(second, r, second_run, &second_through);
    io_error_exit(error_write, first.channel, first.name, error);
  }
  const platform::os_error second_error = put_with_buffer(second, r, second_run, &through);
  if (second_error.failed()) {
    record_limit = through;
    io_error_exit(error_write, second.channel, second.name, second_error);
  }
}

bool extends_buffer(const result_file& file, std::int64_t r) {
  return file.buffered == 0 || file.next_record == r;
}

}  // namespace

void write_paired_records(result_file& first, result_file& second, std::int64_t r,
                          const std::uint32_t* first_values, const std::uint32_t* second_values,
                          std::size_t n) {
  // The values are the records' bytes where the processor's byte order is
  // theirs.
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= direct_records && r >= 1 &&
        r - 1 + static_cast<std::int64_t>(n) <= max_record_number &&
        record_limit == max_record_number && extends_buffer(first, r) &&
        extends_buffer(second, r)) {
      write_directly(first, second, r, first_values, second_values, n);
      return;
    }
  }
  std::size_t done = 0;
  while (done < n) {
    // Both buffers take the same records, so that they fill, and are
    // handed over, at the same record.
    const std::int64_t at = r + static_cast<std::int64_t>(done);
    std::size_t step = std::min({n - done, room_from(first, at), room_from(second, at)});
    if (at > max_record_number) step = 0;
    step = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(step), std::max<std::int64_t>(0, max_record_number - at + 1)));
    if (step == 0) {
      // A full or empty buffer, a gap, or the record limit: one record the
      // ordinary way, which flushes, starts a buffer or ends the program.
      write_record_bits(first, at, first_values[done]);
      write_record_bits(second, at, second_values[done]);
      ++done;
      continue;
    }
    append_pairs(first, second, first_values + done, second_values + done, step);
    done += step;
  }
}

void flush_result_files() {
  for (result_file* slot : open_files) {
    if (slot != nullptr) flush(*slot);
  }
}

void close_result_file(result_file& file) {
  flush_result_files();
  const platform::os_error error = release_file(file);
  if (error.failed()) io_error_exit(error_close, file.channel, file.name, error);
}

void close_open_result_files() {
  // Every file is closed before a failure is reported: the report's own call
  // of this function then finds nothing left to close, and a file that fails
  // to close does not keep the others open.
  result_file* failed_file = nullptr;
  platform::os_error failure;
  flush_result_files();
  for (result_file*& slot : open_files) {
    if (slot == nullptr) continue;
    result_file* file = slot;
    cut_to_limit(*file);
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
