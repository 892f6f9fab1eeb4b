// Symmetry of the neighbour relation in memory that does not grow with the
// number of pairs. Every entry, grid point i listing j at distance bits b,
// adds a 64-bit hash of (min(i, j), max(i, j), b) to one of two sums: the
// entries with i < j to the lower sum, those with i > j to the upper one.
// A symmetric pair always has equal sums and equal numbers of entries on
// both sides; one that is not has equal sums only by a chance of about one
// in 2^64. When they differ, a second walk finds the smallest grid point
// that takes part in a one-sided entry, and a third says which entry.

#ifndef ZEL_INSPECT_SYMMETRY_H
#define ZEL_INSPECT_SYMMETRY_H

#include <cstdint>

#include "inspect/result_pair.h"

struct symmetry_tally {
  std::uint64_t lower_sum = 0;
  std::uint64_t upper_sum = 0;
  std::int64_t lower_entries = 0;
  std::int64_t upper_entries = 0;
};

std::uint64_t entry_hash(std::int32_t low, std::int32_t high, std::uint32_t distance_bits);

inline void tally_entry(symmetry_tally& tally, std::int32_t point, std::int32_t index,
                        std::uint32_t distance_bits) {
  if (point < index) {
    tally.lower_sum += entry_hash(point, index, distance_bits);
    ++tally.lower_entries;
  } else {
    tally.upper_sum += entry_hash(index, point, distance_bits);
    ++tally.upper_entries;
  }
}

inline bool balanced(const symmetry_tally& tally) {
  return tally.lower_sum == tally.upper_sum && tally.lower_entries == tally.upper_entries;
}

// Walks the groups of grid points 1 to limit and tallies the entries
// between them, as for a pair that a run left after grid point limit.
// False with the finding when a file cannot be read.
bool tally_up_to(result_pair& pair, std::int32_t limit, symmetry_tally* tally,
                 pair_finding* finding);

// For a pair whose groups up to limit are otherwise sound and whose tally
// over them is not balanced: the finding "symmetry" at the smallest grid
// point that lists or is listed one-sidedly, naming the entry. Grid points
// are taken in windows of window_points, so that the memory stays bounded
// whatever their number.
pair_finding locate_asymmetry(result_pair& pair, std::int32_t limit,
                              std::int32_t window_points = 1 << 18);

#endif  // ZEL_INSPECT_SYMMETRY_H
