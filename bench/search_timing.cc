// The program's work without its dialogue: reads a ZEL file, runs the fast
// search at a threshold and writes both result files, as the program does
// between its prompts, and prints the seconds that took. The Windows build
// shows its dialogs, which a benchmark cannot answer in time, so this is
// how the two platforms' builds are timed side by side.
//
// Usage: zel_search_timing ZEL THRESHOLD DISTANCES INDICES
// Shows the progress lines as the program does, then prints one line,
// "seconds records"; exit status 0 when the run was complete.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/result_output.h"
#include "search/fast_search.h"
#include "zel_points.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: zel_search_timing ZEL THRESHOLD DISTANCES INDICES\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::int32_t ngp = 0;
  grid_points points;
  if (!read_zel_points(argv[1], &ngp, &points)) return 1;
  const float threshold = std::strtof(argv[2], nullptr);
  result_file distances;
  result_file indices;
  if (!open_result_file(argv[3], distance_channel, &distances) ||
      !open_result_file(argv[4], index_channel, &indices)) {
    std::fputs("cannot open a result file\n", stderr);
    return 1;
  }
  for (result_file* file : {&distances, &indices}) {
    write_record(*file, 1, threshold);
    write_record(*file, 2, ngp);
  }
  search_output output{&distances, &indices, 2};
  const search_outcome outcome = fast_search(points, ngp, threshold, output);
  close_result_file(distances);
  close_result_file(indices);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f %lld\n", seconds, static_cast<long long>(output.record));
  return outcome.end == search_end::complete ? 0 : 1;
}
