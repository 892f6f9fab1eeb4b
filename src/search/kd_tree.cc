// Building the k-d tree: split at the median of the widest coordinate until
// a node holds at most a leaf's worth of points.

#include "search/kd_tree.h"

#include <algorithm>
#include <cmath>

namespace {

void bound_node(kd_tree& tree, kd_node& node, const grid_point* points) {
  for (int k = 0; k < coordinate_count; ++k) {
    node.low[k] = points[tree.order[node.begin]].x[k];
    node.high[k] = node.low[k];
  }
  for (std::uint32_t m = node.begin + 1; m < node.end; ++m) {
    const float* x = points[tree.order[m]].x;
    for (int k = 0; k < coordinate_count; ++k) {
      node.low[k] = std::min(node.low[k], x[k]);
      node.high[k] = std::max(node.high[k], x[k]);
    }
  }
}

}  // namespace

kd_tree build_kd_tree(const grid_point* points, std::size_t count) {
  kd_tree tree;
  tree.order.reserve(count);
  for (std::size_t m = 0; m < count; ++m) {
    bool finite = true;
    for (float c : points[m].x) finite = finite && std::isfinite(c);
    if (finite) tree.order.push_back(static_cast<std::uint32_t>(m));
  }
  if (tree.order.empty()) return tree;

  tree.nodes.reserve(2 * (tree.order.size() / (kd_leaf_size / 2) + 1));
  tree.nodes.push_back(kd_node{{}, {}, 0, static_cast<std::uint32_t>(tree.order.size()), 0, 0});
  // Nodes are split in creation order; children are appended behind.
  for (std::size_t at = 0; at < tree.nodes.size(); ++at) {
    bound_node(tree, tree.nodes[at], points);
    kd_node node = tree.nodes[at];
    if (node.end - node.begin <= kd_leaf_size) {
      tree.largest_leaf = std::max(tree.largest_leaf, node.end - node.begin);
      continue;
    }
    int widest = 0;
    for (int k = 1; k < coordinate_count; ++k) {
      if (node.high[k] - node.low[k] > node.high[widest] - node.low[widest]) widest = k;
    }
    if (node.high[widest] == node.low[widest]) {  // all equal: one leaf
      tree.largest_leaf = std::max(tree.largest_leaf, node.end - node.begin);
      continue;
    }
    std::uint32_t middle = node.begin + (node.end - node.begin) / 2;
    std::nth_element(tree.order.begin() + node.begin, tree.order.begin() + middle,
                     tree.order.begin() + node.end, [&](std::uint32_t a, std::uint32_t b) {
                       return points[a].x[widest] < points[b].x[widest];
                     });
    auto left = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes[at].left = left;
    tree.nodes[at].right = left + 1;
    tree.nodes.push_back(kd_node{{}, {}, node.begin, middle, 0, 0});
    tree.nodes.push_back(kd_node{{}, {}, middle, node.end, 0, 0});
  }
  for (int k = 0; k < coordinate_count; ++k) {
    tree.columns[k].resize(tree.order.size());
    for (std::size_t m = 0; m < tree.order.size(); ++m) {
      tree.columns[k][m] = points[tree.order[m]].x[k];
    }
  }
  return tree;
}
