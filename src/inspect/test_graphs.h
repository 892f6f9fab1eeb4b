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
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows = {{bits(t), bits(t)},
                                                               {word(ngp), word(ngp)}};
  for (auto& group : groups) {
    std::sort(group.begin(), group.end());
    const auto n = static_cast<std::int32_t>(group.size());
    rows.emplace_back(word(n), word(n));
    for (const auto& [d, j] : group) rows.emplace_back(bits(d), word(j));
  }
  return make_pair_bytes(rows);
}

#endif  // ZEL_INSPECT_TEST_GRAPHS_H
