// The grid points of a ZEL file for the benchmarks' programs, read as the
// program reads them.

#ifndef ZEL_BENCH_ZEL_POINTS_H
#define ZEL_BENCH_ZEL_POINTS_H

#include <cstdint>
#include <cstdio>

#include "model/zel_reader.h"

// Reads the ZEL file name; false after one line on standard error naming
// the file and the reader's reason.
inline bool read_zel_points(const char* name, std::int32_t* ngp, grid_points* points) {
  const zel_failure failure = read_zel_file(name, ngp, points);
  if (failure.failed) std::fprintf(stderr, "%s: %s\n", name, failure.message);
  return !failure.failed;
}

#endif  // ZEL_BENCH_ZEL_POINTS_H
