// Building the k-d tree: split near the median of the widest coordinate
// until a node holds at most a leaf's worth of points.
//
// The build runs on several threads and gives the same tree for any number
// of them. The top of the tree is split level by level, the nodes of one
// level side by side; once a node is small enough for a core's cache, the
// whole subtree below it is built by one thread, which then finds its
// points in the cache at every level. Last, each leaf's points are turned
// into blocks where they lie, and its boxes are written.

#include "search/kd_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if ZEL_X86_KERNEL
#include <emmintrin.h>
#endif

namespace {

// The points are moved about as compact records during the build: the
// partitioning then reads memory in sequence instead of jumping through
// an index into the grid point array. Sixteen of them take a block's
// memory exactly, and they are packed into the tree's blocks themselves,
// which they become at the end: the build needs no second copy of them.
struct packed_point {
  float x[coordinate_count];
  std::uint32_t index;
};
static_assert(block_points * sizeof(packed_point) == sizeof(point_block),
              "16 packed points fill a block");

// Grid points packed by one task.
constexpr std::size_t pack_points = std::size_t{1} << 16;
// A node of at most this many points is built with all its subtree by one
// thread: 1.5 MB of packed points, which stay in the core's cache.
constexpr std::uint32_t subtree_points = std::uint32_t{1} << 16;
// Leaves whose blocks one task writes.
constexpr std::size_t fill_leaves = 64;

// The smallest and the largest value of each coordinate of the n >= 1
// points from first on.
void bound_points(const packed_point* first, std::size_t n, float* low, float* high) {
  std::size_t m = 0;
#if ZEL_X86_KERNEL
  if (n >= 2) {
    // Two points are three registers, whose lanes hold the coordinates in
    // a fixed pattern: x0-x3 of the first point; its x4, its index, x0 and
    // x1 of the second; x2-x4 and the index of the second. The index lanes
    // are left out at the end.
    const float* at = first->x;
    __m128 low0 = _mm_loadu_ps(at), low1 = _mm_loadu_ps(at + 4), low2 = _mm_loadu_ps(at + 8);
    __m128 high0 = low0, high1 = low1, high2 = low2;
    for (m = 2; m + 2 <= n; m += 2) {
      at = first[m].x;
      const __m128 v0 = _mm_loadu_ps(at), v1 = _mm_loadu_ps(at + 4), v2 = _mm_loadu_ps(at + 8);
      low0 = _mm_min_ps(low0, v0);
      low1 = _mm_min_ps(low1, v1);
      low2 = _mm_min_ps(low2, v2);
      high0 = _mm_max_ps(high0, v0);
      high1 = _mm_max_ps(high1, v1);
      high2 = _mm_max_ps(high2, v2);
    }
    float l[12], h[12];
    _mm_storeu_ps(l, low0);
    _mm_storeu_ps(l + 4, low1);
    _mm_storeu_ps(l + 8, low2);
    _mm_storeu_ps(h, high0);
    _mm_storeu_ps(h + 4, high1);
    _mm_storeu_ps(h + 8, high2);
    // The second point's coordinates are lanes 6 to 10.
    for (int k = 0; k < coordinate_count; ++k) {
      low[k] = std::min(l[k], l[k + 6]);
      high[k] = std::max(h[k], h[k + 6]);
    }
  }
#endif
  if (m == 0) {
    for (int k = 0; k < coordinate_count; ++k) low[k] = high[k] = first->x[k];
    m = 1;
  }
  for (; m < n; ++m) {
    for (int k = 0; k < coordinate_count; ++k) {
      low[k] = std::min(low[k], first[m].x[k]);
      high[k] = std::max(high[k], first[m].x[k]);
    }
  }
}

int widest_coordinate(const float* low, const float* high) {
  int widest = 0;
  for (int k = 1; k < coordinate_count; ++k) {
    if (high[k] - low[k] > high[widest] - low[widest]) widest = k;
  }
  return widest;
}

// Swaps the points at a and b, as three words each: a point just stored
// is then read again straight from the store, which a read of a different
// width than the write would have to wait for until it reached the cache.
inline void move_point(packed_point* a, packed_point* b) {
  auto* const p = reinterpret_cast<unsigned char*>(a);
  auto* const q = reinterpret_cast<unsigned char*>(b);
  std::uint64_t a0, a1, a2, b0, b1, b2;
  std::memcpy(&a0, p, 8);
  std::memcpy(&a1, p + 8, 8);
  std::memcpy(&a2, p + 16, 8);
  std::memcpy(&b0, q, 8);
  std::memcpy(&b1, q + 8, 8);
  std::memcpy(&b2, q + 16, 8);
  std::memcpy(p, &b0, 8);
  std::memcpy(p + 8, &b1, 8);
  std::memcpy(p + 16, &b2, 8);
  std::memcpy(q, &a0, 8);
  std::memcpy(q + 8, &a1, 8);
  std::memcpy(q + 16, &a2, 8);
}

// Moves the points of first..last-1 whose coordinate k is below pivot (or
// equal to it, with or_equal) to the front, and returns where the others
// start. Every point is swapped, whichever side it belongs to: a branch on
// the side would be mispredicted for every other point.
template <bool or_equal>
packed_point* partition_below(packed_point* first, packed_point* last, int k, float pivot) {
  packed_point* boundary = first;
  for (packed_point* p = first; p != last; ++p) {
    const float key = p->x[k];
    const bool front = or_equal ? key <= pivot : key < pivot;
    move_point(p, boundary);
    boundary += front;
  }
  return boundary;
}

// Below this many points the library's selection takes over.
constexpr std::uint32_t least_partitioned = 16;
// From this many points on, the pivots come from a sample.
constexpr std::uint32_t sampled_from = 4096;
constexpr std::size_t sample_size = 1024;

// Moves the points begin..end-1 about so that the one at middle is where
// ordering them along coordinate k would put it, those before it at most
// it and those after at least.
//
// Large ranges are cut with two pivots taken from an evenly spaced sample,
// its ranks a few deviations either side of middle's, so that middle's
// point falls between them and the rest of the work is on the few between;
// smaller ranges with the median of three points.
void select_median(packed_point* packed, std::uint32_t begin, std::uint32_t middle,
                   std::uint32_t end, int k) {
  packed_point* const target = packed + middle;
  packed_point* first = packed + begin;
  packed_point* last = packed + end;
  float sample[sample_size];
  while (last - first > least_partitioned) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n >= sampled_from) {
      for (std::size_t s = 0; s < sample_size; ++s) {
        sample[s] = first[(2 * s + 1) * n / (2 * sample_size)].x[k];
      }
      const std::size_t rank = static_cast<std::size_t>(target - first) * sample_size / n;
      // Three times the deviation of the rank a sample gives the median.
      constexpr std::size_t spread = 48;
      const std::size_t low_rank = rank > spread ? rank - spread : 0;
      const std::size_t high_rank = std::min(sample_size - 1, rank + spread);
      std::nth_element(sample, sample + high_rank, sample + sample_size);
      std::nth_element(sample, sample + low_rank, sample + high_rank);
      const float low = sample[low_rank], high = sample[high_rank];
      packed_point* const below = partition_below<false>(first, last, k, low);
      if (target < below) {
        last = below;
        continue;
      }
      packed_point* const within = partition_below<true>(below, last, k, high);
      if (target >= within) {
        first = within;
        continue;
      }
      if (below != first || within != last) {
        first = below;
        last = within;
        continue;
      }
      // Every point lies between the two pivots: one pivot then.
    }
    float a = first->x[k], b = first[n / 2].x[k], c = last[-1].x[k];
    if (a > b) std::swap(a, b);
    const float pivot = std::max(a, std::min(b, c));
    packed_point* const below = partition_below<false>(first, last, k, pivot);
    if (target < below) {
      last = below;
    } else if (below != first) {
      first = below;
    } else {
      // The pivot is the least value: the points equal to it come first.
      packed_point* const equal = partition_below<true>(first, last, k, pivot);
      if (target < equal) return;
      first = equal;
    }
  }
  std::nth_element(first, target, last,
                   [k](const packed_point& p, const packed_point& q) { return p.x[k] < q.x[k]; });
}

std::uint32_t blocks_of(std::uint32_t points) {
  return static_cast<std::uint32_t>((points + block_points - 1) / block_points);
}

// Bounds node, and splits its points near the median of its widest
// coordinate, at a whole number of blocks from its start: every node then
// starts at a block, and each leaf's points are whole blocks of their own
// where they lie, all but the very last. Returns where the right part
// starts, or 0 when the node is a leaf.
std::uint32_t split_node(kd_node& node, packed_point* packed) {
  bound_points(packed + node.begin, node.end - node.begin, node.low, node.high);
  const int widest = widest_coordinate(node.low, node.high);
  // Points equal in every coordinate cannot be told apart: one leaf.
  if (node.end - node.begin <= kd_leaf_size || node.high[widest] == node.low[widest]) return 0;
  const std::uint32_t half = (node.end - node.begin + 16) / 32;  // blocks, rounded
  const auto middle = static_cast<std::uint32_t>(node.begin + half * block_points);
  select_median(packed, node.begin, middle, node.end, widest);
  return middle;
}

// Orders the points of a leaf so that every run of 16 is a cluster of its
// own, with a small box: the range is split at a whole number of blocks
// along its widest coordinate until a part is one block.
void cluster_blocks(packed_point* packed, std::uint32_t begin, std::uint32_t end) {
  if (end - begin <= block_points) return;
  float low[coordinate_count], high[coordinate_count];
  bound_points(packed + begin, end - begin, low, high);
  const auto middle = static_cast<std::uint32_t>(begin + blocks_of(end - begin) / 2 * block_points);
  select_median(packed, begin, middle, end, widest_coordinate(low, high));
  cluster_blocks(packed, begin, middle);
  cluster_blocks(packed, middle, end);
}

// Builds the subtree below root, a node with its points set, breadth first
// as the top of the tree is; its leaves' points are clustered into blocks
// while they are still in the cache. The subtree's root comes first, and
// its children are numbered from 1 within the subtree.
std::vector<kd_node> build_subtree(const kd_node& root, packed_point* packed) {
  std::vector<kd_node> nodes;
  nodes.reserve(2 * ((root.end - root.begin) / (kd_leaf_size / 2) + 1));
  nodes.push_back(root);
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    const std::uint32_t middle = split_node(nodes[at], packed);
    const kd_node node = nodes[at];
    if (middle == 0) {
      cluster_blocks(packed, node.begin, node.end);
      continue;
    }
    const auto left = static_cast<std::uint32_t>(nodes.size());
    nodes[at].left = left;
    nodes[at].right = left + 1;
    nodes.push_back(kd_node{{}, {}, node.begin, middle, 0, 0});
    nodes.push_back(kd_node{{}, {}, middle, node.end, 0, 0});
  }
  return nodes;
}

// The boxes of up to 16 blocks of one leaf, from the packed points begin to
// end; lanes of no block keep an empty box far from everything.
void leaf_boxes(const packed_point* packed, std::uint32_t begin, std::uint32_t end,
                block_boxes& boxes) {
  for (int k = 0; k < coordinate_count; ++k) {
    for (std::size_t b = 0; b < block_points; ++b) {
      boxes.low[k][b] = padding_coordinate;
      boxes.high[k][b] = padding_coordinate;
    }
  }
  for (std::uint32_t first = begin; first < end; first += block_points) {
    float low[coordinate_count], high[coordinate_count];
    bound_points(packed + first, std::min<std::uint32_t>(end - first, block_points), low, high);
    const std::size_t b = (first - begin) / block_points;
    for (int k = 0; k < coordinate_count; ++k) {
      boxes.low[k][b] = low[k];
      boxes.high[k][b] = high[k];
    }
  }
}

// Turns the n <= 16 packed points that fill the memory of block into the
// block itself, its lanes from n on padded.
void make_block(point_block& block, std::size_t n) {
  packed_point group[block_points];
  std::memcpy(group, &block, n * sizeof(packed_point));
  for (std::size_t lane = 0; lane < block_points; ++lane) {
    const bool point = lane < n;
    for (int k = 0; k < coordinate_count; ++k) {
      block.x[k][lane] = point ? group[lane].x[k] : padding_coordinate;
    }
    block.index[lane] = point ? group[lane].index : no_point;
  }
}

}  // namespace

kd_tree build_kd_tree(const grid_point* points, std::size_t count, unsigned threads) {
  kd_tree tree;
  // The finite points, packed in the order of the grid: each task packs
  // its share at its own place, and the gaps the points left out leave are
  // then closed, in order. An ordinary grid has none.
  tree.blocks.resize((count + block_points - 1) / block_points);
  auto* const packed = reinterpret_cast<packed_point*>(tree.blocks.data());
  std::vector<std::uint32_t> kept((count + pack_points - 1) / pack_points);
  run_tasks(threads, kept.size(), [&](std::size_t task) {
    const std::size_t first = task * pack_points;
    const std::size_t last = std::min(count, first + pack_points);
    std::uint32_t n = 0;
    for (std::size_t m = first; m < last; ++m) {
      bool finite = true;
      for (float c : points[m].x) finite = finite && std::isfinite(c);
      if (!finite) continue;
      packed_point& p = packed[first + n++];
      std::copy(points[m].x, points[m].x + coordinate_count, p.x);
      p.index = static_cast<std::uint32_t>(m);
    }
    kept[task] = n;
  });
  std::size_t size = 0;
  for (std::size_t task = 0; task < kept.size(); ++task) {
    if (size != task * pack_points) {
      std::memmove(packed + size, packed + task * pack_points, kept[task] * sizeof(packed_point));
    }
    size += kept[task];
  }
  tree.blocks.resize((size + block_points - 1) / block_points);
  if (size == 0) return tree;

  // The top of the tree, level by level; nodes small enough become the
  // roots of subtrees, built afterwards.
  std::vector<kd_node> nodes;
  nodes.reserve(2 * (size / subtree_points + 1) + 1);
  nodes.push_back(kd_node{{}, {}, 0, static_cast<std::uint32_t>(size), 0, 0});
  std::vector<std::uint32_t> level, subtrees;
  (size <= subtree_points ? subtrees : level).push_back(0);
  std::vector<std::uint32_t> middles;
  while (!level.empty()) {
    middles.assign(level.size(), 0);
    run_tasks(threads, level.size(),
              [&](std::size_t k) { middles[k] = split_node(nodes[level[k]], packed); });
    std::vector<std::uint32_t> next;
    for (std::size_t k = 0; k < level.size(); ++k) {
      // A node that stays a leaf here holds equal points; its subtree is
      // that leaf alone.
      if (middles[k] == 0) {
        subtrees.push_back(level[k]);
        continue;
      }
      const kd_node node = nodes[level[k]];
      const auto left = static_cast<std::uint32_t>(nodes.size());
      nodes[level[k]].left = left;
      nodes[level[k]].right = left + 1;
      nodes.push_back(kd_node{{}, {}, node.begin, middles[k], 0, 0});
      nodes.push_back(kd_node{{}, {}, middles[k], node.end, 0, 0});
      for (std::uint32_t child : {left, left + 1}) {
        (nodes[child].end - nodes[child].begin <= subtree_points ? subtrees : next)
            .push_back(child);
      }
    }
    level = std::move(next);
  }

  std::vector<std::vector<kd_node>> below(subtrees.size());
  run_tasks(threads, subtrees.size(),
            [&](std::size_t k) { below[k] = build_subtree(nodes[subtrees[k]], packed); });
  // Each subtree's nodes after the top's, its root in the top's place.
  std::size_t node_count = nodes.size();
  for (const std::vector<kd_node>& part : below) node_count += part.size() - 1;
  nodes.reserve(node_count);
  for (std::size_t k = 0; k < subtrees.size(); ++k) {
    const auto shift = static_cast<std::uint32_t>(nodes.size() - 1);
    for (kd_node& node : below[k]) {
      if (node.left != 0) {
        node.left += shift;
        node.right += shift;
      }
    }
    nodes[subtrees[k]] = below[k][0];
    nodes.insert(nodes.end(), below[k].begin() + 1, below[k].end());
    std::vector<kd_node>().swap(below[k]);
  }

  // The leaves from left to right, which is the order of their points; their
  // boxes follow one another in that order.
  std::vector<std::uint32_t> leaves;
  std::vector<std::uint32_t> stack{0};
  std::size_t box_count = 0;
  while (!stack.empty()) {
    kd_node& node = nodes[stack.back()];
    stack.pop_back();
    if (node.left != 0) {
      stack.push_back(node.right);
      stack.push_back(node.left);
      continue;
    }
    leaves.push_back(static_cast<std::uint32_t>(&node - nodes.data()));
    tree.largest_leaf = std::max(tree.largest_leaf, node.end - node.begin);
    node.right = static_cast<std::uint32_t>(box_count);
    box_count += (blocks_of(node.end - node.begin) + block_points - 1) / block_points;
  }
  tree.boxes.resize(box_count);
  tree.block_leaves.resize(tree.blocks.size());
  tree.parents.assign(nodes.size(), 0);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].left == 0) continue;
    tree.parents[nodes[n].left] = static_cast<std::uint32_t>(n);
    tree.parents[nodes[n].right] = static_cast<std::uint32_t>(n);
  }
  run_tasks(threads, (leaves.size() + fill_leaves - 1) / fill_leaves, [&](std::size_t task) {
    const std::size_t last = std::min(leaves.size(), (task + 1) * fill_leaves);
    for (std::size_t m = task * fill_leaves; m < last; ++m) {
      const kd_node& leaf = nodes[leaves[m]];
      for (std::uint32_t group = leaf.begin; group < leaf.end; group += block_group_points) {
        leaf_boxes(packed, group, std::min<std::uint32_t>(leaf.end, group + block_group_points),
                   tree.boxes[leaf.right + (group - leaf.begin) / block_group_points]);
      }
      for (std::uint32_t first = leaf.begin; first < leaf.end; first += block_points) {
        make_block(tree.blocks[first / block_points],
                   std::min<std::uint32_t>(leaf.end - first, block_points));
        tree.block_leaves[first / block_points] = leaves[m];
      }
    }
  });
  tree.nodes = std::move(nodes);
  return tree;
}
