// Test fixtures of the analysis commands: a sound pair written from its
// list of pairs, each group ordered as a run orders it (nearest first, ties
// by index), so that a fixture reads as the distances it stands for.

#ifndef ZEL_INSPECT_TEST_GRAPHS_H
#define ZEL_INSPECT_TEST_GRAPHS_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "inspect/test_pairs.h"

struct test_edge {
  std::int32_t i;
  std::int32_t j;
  float distance;
};

inline pair_bytes pair_of_edges(float t, std::int32_t ngp, const std::vector<test_edge>& edges) {
  std::vector<std::vector<std::pair<float, std::int32_t>>> groups(static_cast<std::size_t>(ngp));
  for (const test_edge& e : edges) {
    groups[static_cast<std::size_t>(e.i - 1)].emplace_back(e.distance, e.j);
    groups[static_cast<std::size_t>(e.j - 1)].emplace_back(e.distance, e.i);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows = {{bits_of(t), bits_of(t)},
                                                               {word(ngp), word(ngp)}};
  for (auto& group : groups) {
    std::sort(group.begin(), group.end());
    const auto n = static_cast<std::int32_t>(group.size());
    rows.emplace_back(word(n), word(n));
    for (const auto& [d, j] : group) rows.emplace_back(bits_of(d), word(j));
  }
  return make_pair_bytes(rows);
}

// The pairs that the tests of several analysis commands share, small enough
// to work out by hand.

// t = 0.5, six grid points:
//
//   1 -0.1- 2 -0.1- 3 -0.3- 4 -0.1- 5        1-3 at 0.2, 4-6 at 0.4,
//                                  \         5-6 at 0.45
//                                   6
inline pair_bytes six_points() {
  return pair_of_edges(0.5f, 6,
                       {{1, 2, 0.1f},
                        {2, 3, 0.1f},
                        {1, 3, 0.2f},
                        {3, 4, 0.3f},
                        {4, 5, 0.1f},
                        {4, 6, 0.4f},
                        {5, 6, 0.45f}});
}

// t = 0.5, eight grid points: two tight groups {1, 2, 3} and {6, 7, 8}
// (7 and 8 identical, at distance 0), 5 between them, nearer 6 (0.15) than
// 3 (0.2), and 4 hanging off 5 at 0.3.
inline pair_bytes eight_points() {
  return pair_of_edges(0.5f, 8,
                       {{1, 2, 0.1f},
                        {1, 3, 0.1f},
                        {2, 3, 0.1f},
                        {6, 7, 0.1f},
                        {6, 8, 0.1f},
                        {7, 8, 0.0f},
                        {3, 5, 0.2f},
                        {5, 6, 0.15f},
                        {4, 5, 0.3f}});
}

#endif  // ZEL_INSPECT_TEST_GRAPHS_H
