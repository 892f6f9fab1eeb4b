#include "search/kd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "search/distance_kernel.h"
#include "tests/random_states.h"

namespace {

bool finite(const grid_point& p) {
  for (float c : p.x) {
    if (!std::isfinite(c)) return false;
  }
  return true;
}

bool inside(const float* x, const float* low, const float* high) {
  for (int k = 0; k < coordinate_count; ++k) {
    if (!(low[k] <= x[k] && x[k] <= high[k])) return false;
  }
  return true;
}

// Checks what the search relies on: every finite grid point in exactly one
// leaf, with its own coordinates, inside its leaf's box, its block's box
// and the box of every node above; no other grid point anywhere; each
// leaf whole blocks from a block's start, at most a leaf's worth unless its
// points are all equal; the children of a node side by side.
void expect_valid(const kd_tree& tree, const std::vector<grid_point>& grid) {
  std::vector<int> seen(grid.size(), 0);
  std::vector<bool> in_leaf(tree.blocks.size() * block_points, false);
  std::uint32_t largest = 0;
  struct visit {
    std::uint32_t node;
    std::vector<std::uint32_t> above;
  };
  std::vector<visit> stack{{0, {}}};
  while (!stack.empty()) {
    const visit v = stack.back();
    stack.pop_back();
    const kd_node& node = tree.nodes[v.node];
    if (node.left != 0) {
      ASSERT_EQ(node.left + 1, node.right);
      ASSERT_LT(node.right, tree.nodes.size());
      std::vector<std::uint32_t> above = v.above;
      above.push_back(v.node);
      stack.push_back({node.left, above});
      stack.push_back({node.right, above});
      continue;
    }
    SCOPED_TRACE(testing::Message() << "leaf " << v.node << " at " << node.begin);
    ASSERT_EQ(0u, node.begin % block_points);
    ASSERT_LE(node.end, tree.blocks.size() * block_points);
    largest = std::max(largest, node.end - node.begin);
    const float* first = nullptr;
    bool all_equal = true;
    for (std::uint32_t p = node.begin; p < node.end; ++p) {
      ASSERT_FALSE(in_leaf[p]);
      in_leaf[p] = true;
      const point_block& block = tree.blocks[p / block_points];
      const std::size_t lane = p % block_points;
      const std::uint32_t i = block.index[lane];
      ASSERT_LT(i, grid.size());
      ++seen[i];
      float x[coordinate_count];
      for (int k = 0; k < coordinate_count; ++k) {
        x[k] = block.x[k][lane];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(grid[i].x[k]), std::bit_cast<std::uint32_t>(x[k]));
      }
      if (first == nullptr) first = grid[i].x;
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): equal bits, the strictest equality
      all_equal = all_equal && std::memcmp(first, x, sizeof x) == 0;
      const std::uint32_t group = (p - node.begin) / block_group_points;
      const std::size_t b = (p - node.begin) / block_points % block_points;
      const block_boxes& boxes = tree.boxes[node.right + group];
      float low[coordinate_count], high[coordinate_count];
      for (int k = 0; k < coordinate_count; ++k) {
        low[k] = boxes.low[k][b];
        high[k] = boxes.high[k][b];
      }
      EXPECT_TRUE(inside(x, low, high));
      EXPECT_TRUE(inside(x, node.low, node.high));
      for (std::uint32_t a : v.above) EXPECT_TRUE(inside(x, tree.nodes[a].low, tree.nodes[a].high));
    }
    EXPECT_TRUE(node.end - node.begin <= kd_leaf_size || all_equal);
  }
  EXPECT_EQ(largest, tree.largest_leaf);
  // Every node's parent, and the leaf of every block, as a query's start
  // climbs from them.
  ASSERT_EQ(tree.nodes.size(), tree.parents.size());
  ASSERT_EQ(tree.blocks.size(), tree.block_leaves.size());
  for (std::uint32_t n = 0; n < tree.nodes.size(); ++n) {
    const kd_node& node = tree.nodes[n];
    if (node.left != 0) {
      EXPECT_EQ(n, tree.parents[node.left]);
      EXPECT_EQ(n, tree.parents[node.right]);
      continue;
    }
    for (std::uint32_t p = node.begin; p < node.end; p += block_points) {
      EXPECT_EQ(n, tree.block_leaves[p / block_points]);
    }
  }
  for (std::size_t i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(finite(grid[i]) ? 1 : 0, seen[i]);
  }
  // Positions outside every leaf hold no point.
  for (std::size_t p = 0; p < in_leaf.size(); ++p) {
    if (!in_leaf[p]) {
      EXPECT_EQ(no_point, tree.blocks[p / block_points].index[p % block_points]);
    }
  }
}

std::string bytes_of(const kd_tree& tree) {
  std::string bytes(reinterpret_cast<const char*>(tree.nodes.data()),
                    tree.nodes.size() * sizeof(kd_node));
  bytes.append(reinterpret_cast<const char*>(tree.blocks.data()),
               tree.blocks.size() * sizeof(point_block));
  bytes.append(reinterpret_cast<const char*>(tree.boxes.data()),
               tree.boxes.size() * sizeof(block_boxes));
  return bytes;
}

// Grids large enough for the top of the tree to be split level by level
// and its subtrees built apart, in counts that are no multiple of 16:
// random states; with points whose coordinates are not all finite, in
// several of the shares packed apart; with exact duplicates; with more
// equal points than a subtree holds. Each tree is valid, and the same on
// one thread as on three.
TEST(KdTree, BuildKeepsEveryFinitePointOnceOnAnyNumberOfThreads) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::vector<grid_point>> grids;
  grids.push_back(random_states(150001, 1));
  grids.push_back(random_states(140007, 2));
  for (std::size_t i : {0u, 5u, 70000u, 70001u, 140006u}) grids.back()[i].x[i % 5] = nan;
  grids.back()[100000].x[3] = -inf;
  grids.push_back(random_states(70003, 3));
  for (std::size_t i = 0; i < 70003; i += 3) grids.back()[i] = grids.back()[i / 3];
  grids.push_back(random_states(50000, 4));
  grids.back().insert(grids.back().end(), 80000, grids.back()[7]);
  for (std::size_t g = 0; g < grids.size(); ++g) {
    SCOPED_TRACE(testing::Message() << "grid " << g);
    const kd_tree one = build_kd_tree(grids[g].data(), grids[g].size(), 1);
    expect_valid(one, grids[g]);
    EXPECT_TRUE(bytes_of(one) == bytes_of(build_kd_tree(grids[g].data(), grids[g].size(), 3)));
  }
}

// A query that starts from kd_start finds what one from the root finds, at
// limits from far below the spacing of the points to where the climb
// reaches the root:
// on random states, and on states rounded to a coarse lattice, where many
// points share the values the tree splits at and lie on the faces of the
// boxes.
TEST(KdTree, AQueryFromItsStartFindsWhatOneFromTheRootFinds) {
  std::vector<std::vector<grid_point>> grids;
  grids.push_back(random_states(60001, 5));
  grids.push_back(random_states(60001, 6));
  for (grid_point& p : grids.back()) {
    for (float& c : p.x) c = std::round(c * 16.0f) / 16.0f;
  }
  for (std::size_t g = 0; g < grids.size(); ++g) {
    const std::vector<grid_point>& grid = grids[g];
    const kd_tree tree = build_kd_tree(grid.data(), grid.size(), 2);
    std::vector<std::uint32_t> position(grid.size());
    for (std::size_t b = 0; b < tree.blocks.size(); ++b) {
      for (std::size_t lane = 0; lane < block_points; ++lane) {
        const std::uint32_t i = tree.blocks[b].index[lane];
        if (i != no_point) position[i] = static_cast<std::uint32_t>(b * block_points + lane);
      }
    }
    kd_query_space space;
    auto found = [&](const float* query, double limit, std::uint32_t start) {
      const std::size_t n = kd_within(tree, query, limit, space, start);
      std::vector<std::pair<std::uint32_t, std::uint64_t>> hits;
      hits.reserve(n);
      for (std::size_t m = 0; m < n; ++m) {
        hits.emplace_back(space.hits[m], std::bit_cast<std::uint64_t>(space.sums[m]));
      }
      std::sort(hits.begin(), hits.end());
      return hits;
    };
    std::size_t below_root = 0;
    for (const double limit : {0.0, 1e-9, 1e-5, 1e-3, 0.0625}) {
      for (std::size_t i = 0; i < grid.size(); i += 97) {
        SCOPED_TRACE(testing::Message() << "grid " << g << ", limit " << limit << ", point " << i);
        const std::uint32_t start = kd_start(tree, position[i] / block_points, grid[i].x, limit);
        if (start != 0) ++below_root;
        ASSERT_EQ(found(grid[i].x, limit, 0), found(grid[i].x, limit, start));
      }
    }
    // The small limits start most queries below the root.
    EXPECT_GT(below_root, grid.size() / 97 * 2);
  }
}

// The plain bound of a node's box is the vector one bit for bit: a tree
// then skips the same boxes whatever the processor. Queries inside, beyond
// either corner and on a face, in random boxes, and then queries that are
// not numbers or infinite, and a box too far for its bound to be finite.
TEST(KdTree, PlainBoxBoundIsTheVectorOneBitForBit) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> any(-1.5f, 1.5f);
  std::vector<std::pair<kd_node, std::array<float, coordinate_count>>> cases;
  for (int trial = 0; trial < 3000; ++trial) {
    kd_node node{};
    std::array<float, coordinate_count> query;
    for (int k = 0; k < coordinate_count; ++k) {
      const float a = any(random), b = any(random);
      node.low[k] = std::min(a, b);
      node.high[k] = std::max(a, b);
      query[k] = trial % 7 == k ? node.high[k] : any(random);
    }
    cases.emplace_back(node, query);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float odd : {nan, inf, -inf}) {
    for (int k = 0; k < coordinate_count; ++k) {
      cases.push_back(cases[static_cast<std::size_t>(k)]);
      cases.back().second[static_cast<std::size_t>(k)] = odd;
    }
  }
  kd_node far{};
  for (int k = 0; k < coordinate_count; ++k) far.low[k] = far.high[k] = padding_coordinate;
  cases.emplace_back(far, cases[0].second);
  for (const auto& [node, query] : cases) {
    SCOPED_TRACE(testing::Message() << "query " << query[0] << " " << query[1] << " " << query[2]
                                    << " " << query[3] << " " << query[4]);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(kd_box_bound(node, query.data())),
              std::bit_cast<std::uint32_t>(kd_box_bound_plain(node, query.data())));
  }
}

}  // namespace
