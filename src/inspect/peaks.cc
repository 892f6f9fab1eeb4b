// Densities in a first walk (or from the counts alone at s = t), peaks
// and their separations in a second.

#include "inspect/peaks.h"

#include <algorithm>
#include <cstddef>

#include "inspect/group_counts.h"
#include "inspect/group_entries.h"

bool find_peaks(result_pair& pair, const peak_settings& settings, std::vector<peak>* peaks,
                pair_finding* finding) {
  peaks->clear();
  const float scale = settings.scale;
  const std::vector<double>* weights = settings.weights;
  const auto weight = [&](std::size_t k) { return weights ? (*weights)[k] : 1.0; };

  // First walk: the densities. A group lists its neighbours nearest first,
  // so the ones within s are the first ones; at s = t, every one.
  std::vector<double> density(static_cast<std::size_t>(pair.ngp));
  std::vector<std::int32_t> counts;
  if (!weights && scale == pair.threshold &&
      read_group_counts(pair, settings.block_bytes, &counts)) {
    for (std::size_t k = 0; k < counts.size(); ++k) density[k] = 1.0 + counts[k];
    counts = {};
  } else {
    const bool counted = walk_groups(
        pair, settings.block_bytes,
        [&](group_walk& walk) {
          const auto p = static_cast<std::size_t>(walk.point() - 1);
          double sum = weight(p);
          if (!for_each_entry(walk, [&](std::int32_t j, float d) {
                if (!(d < scale)) return false;
                sum += weight(static_cast<std::size_t>(j - 1));
                return true;
              })) {
            return false;
          }
          density[p] = sum;
          return true;
        },
        finding);
    if (!counted) return false;
  }

  const auto denser = [&](std::size_t a, std::size_t b) {
    return density[a] > density[b] || (density[a] == density[b] && a < b);
  };
  // Second walk: the nearest denser neighbour of each grid point, the first
  // one its group lists. A grid point is a peak when there is none within s.
  std::vector<peak> found;
  const bool walked = walk_groups(
      pair, settings.block_bytes,
      [&](group_walk& walk) {
        const auto p = static_cast<std::size_t>(walk.point() - 1);
        peak candidate;
        candidate.index = walk.point();
        candidate.density = density[p];
        if (!for_each_entry(walk, [&](std::int32_t j, float d) {
              if (!denser(static_cast<std::size_t>(j - 1), p)) return true;
              candidate.delta_known = true;
              candidate.delta = d;
              return false;
            })) {
          return false;
        }
        if (!candidate.delta_known || !(candidate.delta < scale)) found.push_back(candidate);
        return true;
      },
      finding);
  if (!walked) return false;
  std::sort(found.begin(), found.end(), [&](const peak& a, const peak& b) {
    return denser(static_cast<std::size_t>(a.index - 1), static_cast<std::size_t>(b.index - 1));
  });
  *peaks = std::move(found);
  return true;
}
