// Squared distances from one query point to runs of points, computed
// exactly as the stress distance computes them (differences, squares and
// the running sum in double, in coordinate order, no fused multiply-add),
// several points at a time in vector registers. The widest vector unit of
// the processor is chosen when the program starts.
//
// Points are held in blocks of 16: the 16 first coordinates, then the 16
// second ones, and so on, so that a run of points is one stretch of memory
// that the kernel reads from start to end.

#ifndef ZEL_SEARCH_DISTANCE_KERNEL_H
#define ZEL_SEARCH_DISTANCE_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int coordinate_count = 5;
constexpr std::size_t block_points = 16;
constexpr std::size_t block_floats = block_points * coordinate_count;

// Lanes of a block that hold no point: too far from anything to pass any
// test, in single precision (the square overflows) or in double.
constexpr float padding_coordinate = 1e30f;

// Appends count points as blocks, the last one padded; coordinates(m)
// gives the five coordinates of point m.
template <typename Coordinates>
void append_blocks(std::vector<float>& blocks, std::size_t count, Coordinates&& coordinates) {
  const std::size_t first = blocks.size();
  const std::size_t block_count = (count + block_points - 1) / block_points;
  blocks.resize(first + block_count * block_floats, padding_coordinate);
  for (std::size_t m = 0; m < count; ++m) {
    const float* x = coordinates(m);
    float* block = blocks.data() + first + (m / block_points) * block_floats;
    for (std::size_t k = 0; k < static_cast<std::size_t>(coordinate_count); ++k) {
      block[k * block_points + m % block_points] = x[k];
    }
  }
}

// Writes into hits the positions m (block * 16 + lane) among the first
// block_count blocks whose squared distance to query is below limit, in
// increasing m, and their sums into sums; returns how many. hits and sums
// must have room for block_count * 16 entries.
std::size_t collect_below(const float* query, const float* blocks, std::size_t block_count,
                          double limit, std::uint32_t* hits, double* sums);

#endif  // ZEL_SEARCH_DISTANCE_KERNEL_H
