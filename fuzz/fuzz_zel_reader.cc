// Fuzzing the ZEL reader end to end: the input is the whole ZEL file, read
// by name as the program reads it.
//
// Counts above a few thousand are passed over, so that the fuzzer spends
// its time on the lines rather than on the allocator (the reader's handling
// of huge counts is tested on its own). Checked on every input: the report
// is one of the reader's three, with a line number that fits the count, and
// a successful read holds exactly max(count, 0) grid points; and the
// line-by-line reader and the window reader give the same outcome, values
// and grid points to the bit.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "model/free_format.h"
#include "model/text_source.h"
#include "model/zel_reader.h"
#include "platform/platform.h"

namespace {

constexpr std::int32_t max_fuzzed_count = 4096;

[[noreturn]] void fault(const char* what, long value) {
  std::fprintf(stderr, "%s: %ld\n", what, value);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memory_file("zel_fuzz_grid", reinterpret_cast<const char*>(data), size);

  // The count as the reader will see it, starting from zero as NGP does.
  std::int32_t count = 0;
  {
    if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
    text_source source = file_source(platform::file_handle{fd}, 4096);
    (void)read_integer_fields(source, &count, 1);
  }
  if (count > max_fuzzed_count) {
    close(fd);
    return 0;
  }

  // Opened by name, through the descriptor's own entry.
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  std::int32_t ngp = 0;
  grid_points points;
  const zel_failure failure = read_zel_file(name, &ngp, &points);

  // The line-by-line reader and the window reader with windows of a few
  // bytes, chosen by the input, must agree in everything.
  zel_read_settings in_sequence;
  in_sequence.in_sequence = true;
  zel_read_settings windows;
  const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  windows.window_bytes = 8 + choice % 61;
  windows.block_bytes = 1 + (choice >> 3) % 13;
  windows.threads = 1 + choice % 3;
  std::int32_t ngp_plain = 0;
  std::int32_t ngp_windows = 0;
  grid_points plain_points;
  grid_points window_points;
  std::vector<zel_values> plain_values;
  std::vector<zel_values> window_values;
  const zel_failure plain =
      read_zel_file(name, &ngp_plain, &plain_points, &plain_values, in_sequence);
  const zel_failure windowed =
      read_zel_file(name, &ngp_windows, &window_points, &window_values, windows);
  close(fd);
  for (const zel_failure* f : {&plain, &windowed}) {
    if (f->failed != failure.failed || std::strcmp(f->message, failure.message) != 0 ||
        f->line_number != failure.line_number) {
      fault("readers fail differently at line", f->line_number);
    }
  }
  if (ngp_plain != ngp || ngp_windows != ngp) fault("readers read the count differently", ngp);
  if (!failure.failed) {
    if (plain_values != window_values) fault("readers read different values", ngp);
    for (std::size_t k = 0; k < points.size; ++k) {
      if (std::memcmp(&points.data[k], &plain_points.data[k], sizeof(grid_point)) != 0 ||
          std::memcmp(&points.data[k], &window_points.data[k], sizeof(grid_point)) != 0) {
        fault("readers built different grid points at", static_cast<long>(k + 1));
      }
    }
  }

  if (ngp != count) fault("count read differently", ngp);
  if (!failure.failed) {
    if (points.size != static_cast<std::size_t>(ngp > 0 ? ngp : 0)) fault("points", ngp);
    return 0;
  }
  if (std::strcmp(failure.message, "Invalid data at the line number") == 0) {
    const std::int64_t last = 1 + static_cast<std::int64_t>(ngp > 0 ? ngp : 0);
    if (failure.line_number < 1 || failure.line_number > last) {
      fault("line number", failure.line_number);
    }
  } else if (std::strcmp(failure.message, "Memory allocation error") == 0 ||
             std::strcmp(failure.message, "ZEL file not found") == 0) {
    fault(failure.message, failure.line_number);  // neither can happen to a file in memory
  } else {
    fault(failure.message, 0);
  }
  return 0;
}
