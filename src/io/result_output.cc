// Writing result files.

#include "io/result_output.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <new>

#include "io/console_line.h"
#include "io/open_units.h"
#include "io/program_end.h"

namespace {

// Only this many characters of a chosen name count, as the file checks
// look at no more than this many either.
constexpr std::size_t name_limit = 256;

// Writes size bytes of whole records, the first of them record first; a
// failure ends the program, no file then keeping a record after the last
// whole one of this file.
void hand_over(result_file& file, std::int64_t first, const char* bytes, std::size_t size) {
  std::int64_t through = 0;
  end_on_failure(put_records(file, first, std::string_view(bytes, size), {}, &through));
}

}  // namespace

bool open_result_file(std::string_view name, int channel, result_file* file,
                      std::size_t buffer_bytes) {
  if (file->open || !result_table_has_room()) return false;
  const std::string chosen(trim_blanks(name.substr(0, name_limit)));
  if (chosen.empty()) return false;
  platform::file_handle handle;
  if (platform::create_new_file(chosen, &handle).failed()) return false;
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
  enter_result_file(file);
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

// What file has buffered and then run, which extends it from record r on,
// as an entry for put_in_turn.
pending_records with_buffer(result_file& file, std::int64_t r, std::string_view run) {
  pending_records p{&file, file.buffered != 0 ? file.buffer_first : r,
                    std::string_view(file.buffer.get(), file.buffered), run, 0};
  file.buffered = 0;  // emptied first: the exit that a failure calls flushes every file again
  return p;
}

void write_directly(result_file& first, result_file& second, std::int64_t r,
                    const std::uint32_t* first_values, const std::uint32_t* second_values,
                    std::size_t n) {
  const std::string_view first_run(reinterpret_cast<const char*>(first_values), 4 * n);
  const std::string_view second_run(reinterpret_cast<const char*>(second_values), 4 * n);
  // In pieces, the files in turn, as buffered records go: the second file
  // is never more than a piece behind the first, and after a failure of
  // either both end after the same whole record.
  pending_records pending[2] = {with_buffer(first, r, first_run),
                                with_buffer(second, r, second_run)};
  end_on_failure(put_in_turn(pending, 2));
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
        result_record_limit() == max_record_number && extends_buffer(first, r) &&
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

void flush_result_files() { end_on_failure(flush_all_result_files()); }

void close_result_file(result_file& file) {
  flush_result_files();
  end_on_failure(release_result_file(file));
}

void close_open_result_files() { end_on_failure(close_all_result_files()); }
