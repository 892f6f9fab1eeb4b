// Times the reading of a ZEL file, the windows on every core against the
// line-by-line reader, and checks that both give the same grid points to
// the bit.
//
// Usage: zel_read_timing ZEL [THREADS [once]]
// Prints "windows SECONDS MB/s", "in sequence SECONDS MB/s" and "same" or
// the first grid point that differs; exit status 0 when both agree. With
// "once", only the windows are timed (for a profile of them alone).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/zel_reader.h"
#include "platform/platform.h"

namespace {

struct timed_read {
  zel_failure failure;
  std::int32_t ngp = 0;
  grid_points points;
  double seconds = 0.0;
};

timed_read read_timed(const char* name, const zel_read_settings& settings) {
  timed_read r;
  const auto start = std::chrono::steady_clock::now();
  r.failure = read_zel_file(name, &r.ngp, &r.points, nullptr, settings);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const bool once = argc == 4 && std::strcmp(argv[3], "once") == 0;
  if (argc < 2 || argc > 4 || (argc == 4 && !once)) {
    std::fputs("usage: zel_read_timing ZEL [THREADS [once]]\n", stderr);
    return 2;
  }
  platform::file_handle file;
  std::uint64_t bytes = 0;
  if (platform::open_for_reading(argv[1], &file).failed() ||
      platform::file_size(file, &bytes).failed()) {
    std::fprintf(stderr, "%s: cannot open\n", argv[1]);
    return 1;
  }
  (void)platform::close_file(file);
  zel_read_settings windows;
  if (argc >= 3) windows.threads = static_cast<unsigned>(std::atoi(argv[2]));
  zel_read_settings in_sequence;
  in_sequence.in_sequence = true;

  const double megabytes = static_cast<double>(bytes) / 1e6;
  timed_read fast = read_timed(argv[1], windows);
  std::printf("windows %.3f s %.0f MB/s\n", fast.seconds, megabytes / fast.seconds);
  if (once) return fast.failure.failed ? 1 : 0;
  timed_read plain = read_timed(argv[1], in_sequence);
  std::printf("in sequence %.3f s %.0f MB/s\n", plain.seconds, megabytes / plain.seconds);
  if (fast.failure.failed != plain.failure.failed ||
      fast.failure.line_number != plain.failure.line_number || fast.ngp != plain.ngp) {
    std::printf("different outcomes\n");
    return 1;
  }
  for (std::size_t k = 0; k < plain.points.size && !plain.failure.failed; ++k) {
    if (std::memcmp(&fast.points.data[k], &plain.points.data[k], sizeof(grid_point)) != 0) {
      std::printf("grid point %zu differs\n", k + 1);
      return 1;
    }
  }
  std::printf("same\n");
  return 0;
}
