// Densities and peaks over the neighbour lists of a complete pair.
//
// A grid point's density at scale s (0 < s <= t) is the number of grid
// points within s of it, itself included: 1 + its neighbours whose stored
// distance is below s; with weights, the sum of the same grid points'
// weights, its own first and then its neighbours' in the order they are
// listed. A grid point is denser than another when its density is greater,
// or equal with a smaller index. A peak is denser than every grid point
// within s of it; its separation delta is the stored distance to the
// nearest denser grid point, when one lies within t.

#ifndef ZEL_INSPECT_PEAKS_H
#define ZEL_INSPECT_PEAKS_H

#include <cstdint>
#include <vector>

#include "inspect/result_pair.h"

struct peak {
  std::int32_t index = 0;  // from 1
  double density = 0;
  bool delta_known = false;  // false: no denser grid point within t, so delta >= t
  float delta = 0;
};

struct peak_settings {
  float scale = 0;                               // s; 0 < s <= the pair's t
  const std::vector<double>* weights = nullptr;  // one per grid point, or null
};

// The peaks of a complete pair, densest first (the denser-than order). The
// pair must be complete: a walk that ends otherwise gives false with its
// finding, and *peaks is then empty.
bool find_peaks(result_pair& pair, const peak_settings& settings, std::vector<peak>* peaks,
                pair_finding* finding);

#endif  // ZEL_INSPECT_PEAKS_H
