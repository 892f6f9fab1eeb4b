// Building the k-d tree: split at the median of the widest coordinate until
// a node holds at most a leaf's worth of points.

#include "search/kd_tree.h"

#include <algorithm>
#include <cmath>

namespace {

// The points are moved about as compact records during the build: the
// partitioning then reads memory in sequence instead of jumping through
// an index into the grid point array.
struct packed_point {
  float x[coordinate_count];
  std::uint32_t index;
};

void bound_node(kd_node& node, const std::vector<packed_point>& packed) {
  for (int k = 0; k < coordinate_count; ++k) {
    node.low[k] = packed[node.begin].x[k];
    node.high[k] = node.low[k];
  }
  for (std::uint32_t m = node.begin + 1; m < node.end; ++m) {
    for (int k = 0; k < coordinate_count; ++k) {
      node.low[k] = std::min(node.low[k], packed[m].x[k]);
      node.high[k] = std::max(node.high[k], packed[m].x[k]);
    }
  }
}

// Orders the points of a leaf so that every run of 16 is a cluster of its
// own, with a small box: the range is split at a whole number of blocks
// along its widest coordinate until a part is one block.
void cluster_blocks(std::vector<packed_point>& packed, std::uint32_t begin, std::uint32_t end) {
  if (end - begin <= block_points) return;
  kd_node range{{}, {}, begin, end, 0, 0};
  bound_node(range, packed);
  int widest = 0;
  for (int k = 1; k < coordinate_count; ++k) {
    if (range.high[k] - range.low[k] > range.high[widest] - range.low[widest]) widest = k;
  }
  const auto blocks = static_cast<std::uint32_t>((end - begin + block_points - 1) / block_points);
  const auto middle = static_cast<std::uint32_t>(begin + blocks / 2 * block_points);
  std::nth_element(
      packed.begin() + begin, packed.begin() + middle, packed.begin() + end,
      [widest](const packed_point& a, const packed_point& b) { return a.x[widest] < b.x[widest]; });
  cluster_blocks(packed, begin, middle);
  cluster_blocks(packed, middle, end);
}

// The boxes of up to 16 blocks of one leaf; lanes of no block keep an empty
// box far from everything.
block_boxes leaf_boxes(const std::vector<packed_point>& packed, std::uint32_t begin,
                       std::uint32_t end) {
  block_boxes boxes;
  for (int k = 0; k < coordinate_count; ++k) {
    for (std::size_t b = 0; b < block_points; ++b) {
      boxes.low[k][b] = padding_coordinate;
      boxes.high[k][b] = padding_coordinate;
    }
  }
  for (std::uint32_t first = begin; first < end; first += block_points) {
    kd_node block{{}, {}, first, std::min<std::uint32_t>(end, first + block_points), 0, 0};
    bound_node(block, packed);
    const std::size_t b = (first - begin) / block_points;
    for (int k = 0; k < coordinate_count; ++k) {
      boxes.low[k][b] = block.low[k];
      boxes.high[k][b] = block.high[k];
    }
  }
  return boxes;
}

}  // namespace

kd_tree build_kd_tree(const grid_point* points, std::size_t count) {
  kd_tree tree;
  std::vector<packed_point> packed;
  packed.reserve(count);
  for (std::size_t m = 0; m < count; ++m) {
    bool finite = true;
    for (float c : points[m].x) finite = finite && std::isfinite(c);
    if (!finite) continue;
    packed_point p;
    std::copy(points[m].x, points[m].x + coordinate_count, p.x);
    p.index = static_cast<std::uint32_t>(m);
    packed.push_back(p);
  }
  if (packed.empty()) return tree;

  tree.nodes.reserve(2 * (packed.size() / (kd_leaf_size / 2) + 1));
  tree.nodes.push_back(kd_node{{}, {}, 0, static_cast<std::uint32_t>(packed.size()), 0, 0});
  // Nodes are split in creation order; children are appended behind.
  for (std::size_t at = 0; at < tree.nodes.size(); ++at) {
    bound_node(tree.nodes[at], packed);
    const kd_node node = tree.nodes[at];
    int widest = 0;
    for (int k = 1; k < coordinate_count; ++k) {
      if (node.high[k] - node.low[k] > node.high[widest] - node.low[widest]) widest = k;
    }
    // Points equal in every coordinate cannot be told apart: one leaf.
    if (node.end - node.begin <= kd_leaf_size || node.high[widest] == node.low[widest]) {
      tree.largest_leaf = std::max(tree.largest_leaf, node.end - node.begin);
      continue;
    }
    const std::uint32_t middle = node.begin + (node.end - node.begin) / 2;
    std::nth_element(packed.begin() + node.begin, packed.begin() + middle,
                     packed.begin() + node.end,
                     [widest](const packed_point& a, const packed_point& b) {
                       return a.x[widest] < b.x[widest];
                     });
    const auto left = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes[at].left = left;
    tree.nodes[at].right = left + 1;
    tree.nodes.push_back(kd_node{{}, {}, node.begin, middle, 0, 0});
    tree.nodes.push_back(kd_node{{}, {}, middle, node.end, 0, 0});
  }
  // Each leaf's points become whole blocks of their own, so that a leaf is
  // one stretch of memory for the kernel.
  for (kd_node& node : tree.nodes) {
    if (node.left != 0) continue;
    const auto begin = static_cast<std::uint32_t>(tree.blocks.size() * block_points);
    const std::uint32_t size = node.end - node.begin;
    cluster_blocks(packed, node.begin, node.end);
    node.right = static_cast<std::uint32_t>(tree.boxes.size());
    for (std::uint32_t group = node.begin; group < node.end; group += block_group_points) {
      tree.boxes.push_back(
          leaf_boxes(packed, group, std::min<std::uint32_t>(node.end, group + block_group_points)));
    }
    append_blocks(
        tree.blocks, size, [&](std::size_t m) { return packed[node.begin + m].x; },
        [&](std::size_t m) { return packed[node.begin + m].index; });
    node.begin = begin;
    node.end = begin + size;
  }
  return tree;
}
