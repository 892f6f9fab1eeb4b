// Result pairs of the inspector's tests as bytes, record by record, and two
// small hand-made pairs. Nothing here touches a file or the platform, so
// that the tests which start the programs themselves share them too.

#ifndef ZEL_INSPECT_TEST_PAIR_BYTES_H
#define ZEL_INSPECT_TEST_PAIR_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_bytes.h"

inline std::uint32_t word(std::int32_t i) { return static_cast<std::uint32_t>(i); }

// Record r (from 1) of a file's bytes replaced by v.
inline void set_record(std::string& file, std::size_t r, std::uint32_t v) {
  file.replace(4 * (r - 1), 4, le32(v));
}

struct pair_bytes {
  std::string distances;
  std::string indices;
};

// p's files cut to their first distance_records and index_records records,
// as a run that ended early leaves them; a cut never lengthens a file.
inline pair_bytes cut_pair(const pair_bytes& p, std::size_t distance_records,
                           std::size_t index_records) {
  return {p.distances.substr(0, 4 * distance_records), p.indices.substr(0, 4 * index_records)};
}

// One row per record: the distance file's word, then the index file's.
inline pair_bytes make_pair_bytes(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rows) {
  pair_bytes p;
  for (const auto& [d, i] : rows) {
    p.distances += le32(d);
    p.indices += le32(i);
  }
  return p;
}

// t = 0.5, NGP = 4: grid points 1 and 3 are 0.25 apart, 1 and 4 are 0.375
// apart, 2 has no neighbour.
inline pair_bytes four_points() {
  return make_pair_bytes({
      {bits_of(0.5f), bits_of(0.5f)},  // 1 threshold
      {word(4), word(4)},              // 2 NGP
      {word(2), word(2)},              // 3 grid point 1: 2 neighbours
      {bits_of(0.25f), word(3)},       // 4
      {bits_of(0.375f), word(4)},      // 5
      {word(0), word(0)},              // 6 grid point 2: none
      {word(1), word(1)},              // 7 grid point 3: 1 neighbour
      {bits_of(0.25f), word(1)},       // 8
      {word(1), word(1)},              // 9 grid point 4: 1 neighbour
      {bits_of(0.375f), word(1)},      // 10
  });
}

// t = 0.5, NGP = 5, with a tie (3 and 4 both 0.25 from 1) and a pair that
// does not involve grid point 1 (3 and 4, 0.375 apart). Only the files'
// properties count here, not whether five stress states could be so placed.
inline pair_bytes five_points() {
  return make_pair_bytes({
      {bits_of(0.5f), bits_of(0.5f)},  // 1 threshold
      {word(5), word(5)},              // 2 NGP
      {word(3), word(3)},              // 3 grid point 1: 3 neighbours
      {bits_of(0.125f), word(5)},      // 4
      {bits_of(0.25f), word(3)},       // 5
      {bits_of(0.25f), word(4)},       // 6
      {word(0), word(0)},              // 7 grid point 2: none
      {word(2), word(2)},              // 8 grid point 3: 2 neighbours
      {bits_of(0.25f), word(1)},       // 9
      {bits_of(0.375f), word(4)},      // 10
      {word(2), word(2)},              // 11 grid point 4: 2 neighbours
      {bits_of(0.25f), word(1)},       // 12
      {bits_of(0.375f), word(3)},      // 13
      {word(1), word(1)},              // 14 grid point 5: 1 neighbour
      {bits_of(0.125f), word(1)},      // 15
  });
}

#endif  // ZEL_INSPECT_TEST_PAIR_BYTES_H
