// The fast neighbour search: the same result files, byte for byte, as the
// plain exhaustive search, found through a k-d tree (or, when the threshold
// leaves little to prune, by blocked brute force), on every core the process
// may run on.
//
// Blocks of consecutive grid points are computed in parallel and written
// strictly in index order by the calling thread, so that the records, the
// progress lines and every end (an allocation failure, a failed write, an
// interrupt) come out exactly as they would from one thread.

#ifndef ZEL_SEARCH_FAST_SEARCH_H
#define ZEL_SEARCH_FAST_SEARCH_H

#include <cstdint>

#include "model/grid_point.h"
#include "search/neighbour_search.h"

enum class search_method { automatic, brute_force, kd_tree };

struct search_settings {
  search_method method = search_method::automatic;
  unsigned threads = 0;  // 0: every core the process may run on
};

// The same outcome as reference_search would give, reported once every
// worker has stopped.
search_outcome fast_search(const grid_points& points, std::int32_t ngp, float threshold,
                           search_output& output, const search_settings& settings = {});

#endif  // ZEL_SEARCH_FAST_SEARCH_H
