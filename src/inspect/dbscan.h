// DBSCAN over the neighbour lists of a complete pair, in memory that grows
// with the number of grid points only.
//
// A grid point's neighbours within eps (0 < eps <= t) are those whose
// stored distance is at most eps, compared in 32-bit floats; counted with
// the grid point itself, at least min_samples of them make it a core point.
// Core points within eps of one another are in one cluster; a grid point
// that is not core but lies within eps of a core point is a border point of
// the lowest-numbered cluster that reaches it; any other is noise (-1).
// Clusters are numbered from 0 in the order of their lowest-index core
// point. These are the labels of scikit-learn's DBSCAN with
// metric="precomputed" on the sparse graph of the same files, each grid
// point its own neighbour.

#ifndef ZEL_INSPECT_DBSCAN_H
#define ZEL_INSPECT_DBSCAN_H

#include <cstdint>
#include <vector>

#include "inspect/result_pair.h"

struct dbscan_settings {
  float eps = 0;
  std::int32_t min_samples = 5;
};

struct dbscan_result {
  std::vector<std::int32_t> labels;  // per grid point (element k: grid point k + 1)
  std::vector<std::int32_t> within;  // grid points within eps of each, itself included
  std::vector<unsigned char> core;   // 1 for a core point
  std::int32_t clusters = 0;
};

// False with the finding of a walk that did not finish soundly; *result is
// then of no use.
bool find_clusters(result_pair& pair, const dbscan_settings& settings, dbscan_result* result,
                   pair_finding* finding);

#endif  // ZEL_INSPECT_DBSCAN_H
