// A k-d tree over the five coordinates of the grid points, with bucket
// leaves, for finding every point within a squared distance of a query.
//
// Boxes are skipped only when a lower bound of the squared distance to
// anything inside them exceeds the limit by a margin far larger than every
// rounding in the bound, so that no point within the limit is ever missed;
// every candidate in a visited leaf gets the exact test.

#ifndef ZEL_SEARCH_KD_TREE_H
#define ZEL_SEARCH_KD_TREE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/grid_point.h"
#include "search/distance_kernel.h"
#include "search/parallel_tasks.h"

#if ZEL_X86_KERNEL
#include <xmmintrin.h>
#endif

struct kd_node {
  float low[coordinate_count];
  float high[coordinate_count];
  std::uint32_t begin, end;  // a leaf's points: positions in tree order, begin a block's first
  // Children; left is 0 for a leaf (the root is never a child), whose right
  // is then the place of the first of its block boxes, one for every 16
  // blocks.
  std::uint32_t left, right;
};

struct kd_tree {
  // The points in tree order, each leaf's in whole blocks of their own:
  // position p is lane p % 16 of block p / 16, or no point.
  // Their memory is left for the build's threads to fill.
  std::vector<point_block, unfilled_allocator<point_block>> blocks;
  // Of each leaf's blocks, 16 at a time.
  std::vector<block_boxes, unfilled_allocator<block_boxes>> boxes;
  std::vector<kd_node> nodes;          // nodes[0] is the root
  std::vector<std::uint32_t> parents;  // of each node; the root's is 0
  // The leaf of each block, so that a query for a point of the tree can
  // start near it rather than at the root.
  std::vector<std::uint32_t, unfilled_allocator<std::uint32_t>> block_leaves;
  std::uint32_t largest_leaf = 0;  // points equal in every coordinate share one leaf
};

constexpr std::uint32_t kd_leaf_size = 512;
// The points of the blocks of one block_boxes.
constexpr std::uint32_t block_group_points = block_points * block_points;

// Builds the tree over the points whose coordinates are all finite: any
// other point is within no distance of anything. The same tree on any
// number of threads.
kd_tree build_kd_tree(const grid_point* points, std::size_t count, unsigned threads);

// What one thread needs to query the tree.
struct kd_query_space {
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> hits;
  std::vector<double> sums;
};

// Puts into space.hits the grid point indices of every tree point whose
// squared distance to query is below limit (the exact kernel test), in no
// particular order, and their sums into space.sums; returns how many. Only
// the subtree of start is searched: the root, or kd_start for the query.
std::size_t kd_within(const kd_tree& tree, const float* query, double limit, kd_query_space& space,
                      std::uint32_t start = 0);

// The smallest node above the leaf of block whose points' box holds every
// point within limit of query with room to spare, or the root: no point
// outside a node lies strictly inside its box, as the splits part the
// points at a value that both sides may share but neither passes.
std::uint32_t kd_start(const kd_tree& tree, std::size_t block, const float* query, double limit);

// ---- implementation -----------------------------------------------------------

// The bound is computed in single precision, as the corners and the query
// are floats: each of its nine operations errs by at most 2^-24 relative,
// about 5e-7 in all, and underflow only makes it smaller. A box is skipped
// only when the bound exceeds the limit by 1e-5 relative, so never a box
// that holds a point within the limit.
constexpr double kd_prune_margin = 1.0 + 1e-5;

// The bound below in plain arithmetic, lane by lane the same operations in
// the same order, so that a tree skips the same boxes on every processor.
inline float kd_box_bound_plain(const kd_node& node, const float* query) {
  float squares[4];
  for (int k = 0; k < 4; ++k) {
    const float below = node.low[k] - query[k];
    const float above = query[k] - node.high[k];
    const float gap = vector_max(vector_max(below, above), 0.0f);
    squares[k] = gap * gap;
  }
  const float last = std::max(std::max(node.low[4] - query[4], query[4] - node.high[4]), 0.0f);
  return ((squares[0] + squares[2]) + (squares[1] + squares[3])) + last * last;
}

inline float kd_box_bound(const kd_node& node, const float* query) {
#if ZEL_X86_KERNEL
  // Four coordinates side by side in one register, the fifth on its own;
  // without branches, as which side of the box a query lies on is a coin
  // toss for the processor's prediction. The order of the additions is
  // free: the margin covers any.
  const __m128 q = _mm_loadu_ps(query);
  const __m128 below = _mm_sub_ps(_mm_loadu_ps(node.low), q);
  const __m128 above = _mm_sub_ps(q, _mm_loadu_ps(node.high));
  const __m128 gap = _mm_max_ps(_mm_max_ps(below, above), _mm_setzero_ps());
  __m128 squares = _mm_mul_ps(gap, gap);
  squares = _mm_add_ps(squares, _mm_movehl_ps(squares, squares));
  squares = _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, 1));
  const float last = std::max(std::max(node.low[4] - query[4], query[4] - node.high[4]), 0.0f);
  return _mm_cvtss_f32(squares) + last * last;
#else
  return kd_box_bound_plain(node, query);
#endif
}

inline std::uint32_t kd_start(const kd_tree& tree, std::size_t block, const float* query,
                              double limit) {
  // A point within the limit differs from the query by less than the root
  // of the limit in every coordinate: the rounded sum is at least each
  // rounded square, which errs by 2^-53 relative, as does the root here.
  // The differences below are of floats, in double: exact.
  const double reach = std::sqrt(limit) * (1.0 + 1e-9);
  std::uint32_t at = tree.block_leaves[block];
  while (at != 0) {
    const kd_node& node = tree.nodes[at];
    bool inside = true;
    for (int k = 0; k < coordinate_count; ++k) {
      const double q = query[k];
      inside = inside && q - node.low[k] > reach && node.high[k] - q > reach;
    }
    if (inside) return at;
    at = tree.parents[at];
  }
  return 0;
}

inline std::size_t kd_within(const kd_tree& tree, const float* query, double limit,
                             kd_query_space& space, std::uint32_t start) {
  if (tree.nodes.empty()) return 0;
  // Rounded up, so that the margin is never less than stated; a limit
  // beyond the range of float prunes nothing.
  const float prune = std::nextafter(static_cast<float>(limit * kd_prune_margin), INFINITY);
  space.stack.clear();
  space.stack.push_back(start);
  const std::size_t room = (tree.largest_leaf + block_points - 1) / block_points * block_points;
  // The points found are collected for the whole query, so that their
  // distances are rounded together. Each table on its own test: after a refused
  // allocation one of them may have grown without the other.
  std::size_t found_points = 0;
  auto make_room = [&](std::size_t size) {
    if (space.hits.size() < size) space.hits.resize(std::max(size, 2 * space.hits.size()));
    if (space.sums.size() < size) space.sums.resize(std::max(size, 2 * space.sums.size()));
  };
  // A leaf is searched only once the next one is known, whose first block
  // boxes are then fetched from memory while the kernel is busy: the leaves
  // of one query lie far apart, and each would otherwise start with a wait
  // for memory.
  const kd_node* pending = nullptr;
  auto search_leaf = [&](const kd_node& leaf) {
    make_room(found_points + room);
    const std::size_t blocks = (leaf.end - leaf.begin + block_points - 1) / block_points;
    const point_block* first = tree.blocks.data() + leaf.begin / block_points;
    std::uint32_t* hits = space.hits.data();
    double* sums = space.sums.data();
    for (std::size_t group = 0; group * block_points < blocks; ++group) {
      const std::size_t done = group * block_points;
      found_points += collect_below_boxed(query, tree.boxes[leaf.right + group], first + done,
                                          std::min(block_points, blocks - done), limit, prune,
                                          hits + found_points, sums + found_points);
    }
  };
  while (!space.stack.empty()) {
    const kd_node& node = tree.nodes[space.stack.back()];
    space.stack.pop_back();
    if (kd_box_bound(node, query) > prune) continue;
    if (node.left == 0) {
      // The leaf's first block boxes: they decide which blocks are read.
      const char* boxes = reinterpret_cast<const char*>(&tree.boxes[node.right]);
      for (std::size_t line = 0; line < sizeof(block_boxes) / 64; ++line) {
        __builtin_prefetch(boxes + 64 * line);
      }
      if (pending != nullptr) search_leaf(*pending);
      pending = &node;
      continue;
    }
    // Both children are looked at soon, and lie side by side.
    __builtin_prefetch(&tree.nodes[node.left]);
    __builtin_prefetch(reinterpret_cast<const char*>(&tree.nodes[node.left]) + 64);
    space.stack.push_back(node.left);
    space.stack.push_back(node.right);
  }
  if (pending != nullptr) search_leaf(*pending);
  return found_points;
}

#endif  // ZEL_SEARCH_KD_TREE_H
