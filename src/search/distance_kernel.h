// Squared distances from one query point to a run of points held as a
// structure of arrays, computed exactly as the stress distance computes them
// (differences, squares and the running sum in double, in coordinate order,
// no fused multiply-add), several points at a time in vector registers. The
// widest vector unit of the processor is chosen when the program starts.

#ifndef ZEL_SEARCH_DISTANCE_KERNEL_H
#define ZEL_SEARCH_DISTANCE_KERNEL_H

#include <cstddef>
#include <cstdint>

constexpr int coordinate_count = 5;

// Five arrays of n floats: coordinate k of point m is coords[k][m].
struct coordinate_columns {
  const float* column[coordinate_count];
};

// Writes into hits the positions m in [0, n) whose squared distance to query
// is below limit (in increasing m) and their sums into sums; returns how
// many. hits and sums must have room for n entries.
std::size_t collect_below(const float* query, const coordinate_columns& points, std::size_t n,
                          double limit, std::uint32_t* hits, double* sums);

// The name of the vector unit in use ("avx512", "avx2" or "sse2"), for reports.
const char* distance_kernel_name();

#endif  // ZEL_SEARCH_DISTANCE_KERNEL_H
