// DBSCAN in two walks: the core points from the counts within eps, then
// a forest joining core points and the core neighbours of the border
// points, numbered as scikit-learn numbers its clusters.

#include "inspect/dbscan.h"

#include <algorithm>
#include <cstddef>

#include "inspect/group_counts.h"
#include "inspect/group_entries.h"

namespace {

// The core points' clusters as a forest whose every root is the lowest
// index of its tree: the order of the roots is then the order of the
// clusters' numbers.
class core_forest {
 public:
  explicit core_forest(std::size_t n) : parent_(n) {
    for (std::size_t k = 0; k < n; ++k) parent_[k] = static_cast<std::int32_t>(k);
  }

  std::int32_t root(std::int32_t k) {
    while (parent_[static_cast<std::size_t>(k)] != k) {
      // Path halving: every other step points to its grandparent.
      auto& up = parent_[static_cast<std::size_t>(k)];
      up = parent_[static_cast<std::size_t>(up)];
      k = up;
    }
    return k;
  }

  void join(std::int32_t a, std::int32_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    if (a < b) std::swap(a, b);
    parent_[static_cast<std::size_t>(a)] = b;
  }

 private:
  std::vector<std::int32_t> parent_;
};

// A border candidate: a grid point that is not core and a core point within
// eps of it. A grid point that is not core has fewer than min_samples
// neighbours within eps, so these stay few.
struct border_link {
  std::int32_t point;
  std::int32_t core;
};

}  // namespace

bool find_clusters(result_pair& pair, const dbscan_settings& settings, dbscan_result* result,
                   pair_finding* finding) {
  const auto n = static_cast<std::size_t>(pair.ngp);
  const float eps = settings.eps;
  result->within.assign(n, 0);
  result->core.assign(n, 0);
  result->labels.assign(n, -1);
  result->clusters = 0;

  // First walk: who is core. The nearest come first, so the count stops at
  // the first neighbour beyond eps; at eps = t every neighbour counts.
  std::vector<std::int32_t> counts;
  if (eps >= pair.threshold && read_group_counts(pair, settings.block_bytes, &counts)) {
    for (std::size_t k = 0; k < n; ++k) {
      result->within[k] = counts[k] + 1;
      result->core[k] = result->within[k] >= settings.min_samples ? 1 : 0;
    }
    counts = {};
  } else if (!walk_groups(
                 pair, settings.block_bytes,
                 [&](group_walk& walk) {
                   std::int32_t within = 1;
                   if (!for_each_entry(walk, [&](std::int32_t, float d) {
                         if (!(d <= eps)) return false;
                         ++within;
                         return true;
                       })) {
                     return false;
                   }
                   const auto p = static_cast<std::size_t>(walk.point() - 1);
                   result->within[p] = within;
                   result->core[p] = within >= settings.min_samples ? 1 : 0;
                   return true;
                 },
                 finding)) {
    return false;
  }

  // Second walk: core points within eps of one another join; the core
  // points within eps of the others are kept for their labels.
  core_forest forest(n);
  std::vector<border_link> links;
  if (!walk_groups(
          pair, settings.block_bytes,
          [&](group_walk& walk) {
            const std::int32_t p = walk.point() - 1;
            const bool core = result->core[static_cast<std::size_t>(p)] != 0;
            return for_each_entry(walk, [&](std::int32_t j, float d) {
              if (!(d <= eps)) return false;
              const std::int32_t q = j - 1;
              if (result->core[static_cast<std::size_t>(q)] == 0) return true;
              if (core) {
                if (q > p) forest.join(p, q);
              } else {
                links.push_back({p, q});
              }
              return true;
            });
          },
          finding)) {
    return false;
  }

  // Clusters numbered in the order of their roots, their lowest core points.
  for (std::size_t k = 0; k < n; ++k) {
    if (result->core[k] == 0) continue;
    const auto r = static_cast<std::size_t>(forest.root(static_cast<std::int32_t>(k)));
    result->labels[k] = r == k ? result->clusters++ : result->labels[r];
  }
  for (const border_link& link : links) {
    const std::int32_t label = result->labels[static_cast<std::size_t>(link.core)];
    std::int32_t& own = result->labels[static_cast<std::size_t>(link.point)];
    if (own < 0 || label < own) own = label;
  }
  return true;
}
