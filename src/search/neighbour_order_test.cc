#include "search/neighbour_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

namespace {

// Lists as the searches produce them: distances with many exact ties, or
// all equal, in index order (brute force) or in no order (the tree).
TEST(NeighbourOrder, SortsLikeAComparisonSort) {
  std::mt19937 random(3);
  static const struct {
    std::size_t size;
    int distinct_distances;  // 0: any float in [0, 2)
    bool narrow;             // distances within [1, 1.001): few bits vary
  } cases[] = {{0, 0, false},   {1, 0, false},     {47, 0, false},   {48, 3, false},
               {600, 0, false}, {600, 1, false},   {5000, 0, false}, {5000, 7, false},
               {5000, 0, true}, {20000, 0, false}, {20000, 0, true}};
  for (const auto& c : cases) {
    for (bool in_index_order : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.size << " keys, " << c.distinct_distances << " distances, narrow "
                   << c.narrow << ", index order " << in_index_order);
      std::uniform_real_distribution<float> any(c.narrow ? 1.0f : 0.0f, c.narrow ? 1.001f : 2.0f);
      std::vector<float> choices;
      choices.reserve(static_cast<std::size_t>(c.distinct_distances));
      for (int k = 0; k < c.distinct_distances; ++k) choices.push_back(any(random));
      std::vector<std::uint64_t> keys;
      for (std::size_t k = 0; k < c.size; ++k) {
        float d = choices.empty() ? any(random) : choices[random() % choices.size()];
        keys.push_back(neighbour_key(d, static_cast<std::uint32_t>(k + 1)));
      }
      if (!in_index_order) std::shuffle(keys.begin(), keys.end(), random);
      std::vector<std::uint64_t> expected = keys;
      std::sort(expected.begin(), expected.end());
      sort_space space;
      std::vector<std::uint32_t> distances(keys.size()), indices(keys.size());
      sort_neighbour_keys(keys.data(), keys.size(), {distances.data(), indices.data()}, space,
                          in_index_order);
      std::vector<std::uint64_t> sorted;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        sorted.push_back(std::uint64_t{distances[k]} << 32 | indices[k]);
      }
      EXPECT_TRUE(expected == sorted);
    }
  }
}

// A batch's grid points by their places in the tree: stable, so that the
// low halves of equal places keep their order, for every width of place the
// passes split differently, and with the same space reused as the search
// reuses it.
TEST(NeighbourOrder, SortsByHighBitsStably) {
  std::mt19937 random(8);
  sort_space space;
  for (unsigned bits : {1u, 5u, 11u, 17u, 23u, 32u}) {
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{900}, std::size_t{70000}}) {
      SCOPED_TRACE(testing::Message() << size << " keys of " << bits << " bits");
      std::vector<std::uint64_t> keys;
      for (std::size_t k = 0; k < size; ++k) {
        const std::uint64_t high = random() & ((std::uint64_t{1} << bits) - 1);
        keys.push_back(high << 32 | static_cast<std::uint32_t>(random()));
      }
      // Stable: equal places keep the order they came in, so the sort by
      // place and then position.
      std::vector<std::size_t> order(keys.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(keys[a] >> 32, a) < std::pair(keys[b] >> 32, b);
      });
      std::vector<std::uint64_t> expected;
      expected.reserve(order.size());
      for (std::size_t k : order) expected.push_back(keys[k]);
      sort_by_high_bits(keys, space, bits);
      EXPECT_TRUE(expected == keys);
    }
  }
}

TEST(NeighbourOrder, KeyOrdersByDistanceThenIndex) {
  EXPECT_LT(neighbour_key(0.25f, 9), neighbour_key(0.375f, 3));
  EXPECT_LT(neighbour_key(0.25f, 3), neighbour_key(0.25f, 7));
  EXPECT_LT(neighbour_key(0.0f, 100), neighbour_key(1e-45f, 1));
  EXPECT_EQ(0.375f, key_distance(neighbour_key(0.375f, 12)));
  EXPECT_EQ(12u, key_index(neighbour_key(0.375f, 12)));
}

}  // namespace
