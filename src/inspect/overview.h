// The overview picture: the sigma-1 axes of all grid points on the net,
// coloured by their number of neighbours or by cluster, with the densest
// peaks numbered. Rendering is pure and returns the SVG text; the command
// reads the files.

#ifndef ZEL_INSPECT_OVERVIEW_H
#define ZEL_INSPECT_OVERVIEW_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inspect/label_file.h"
#include "inspect/stereonet.h"
#include "inspect/stress_state.h"
#include "model/zel_reader.h"

// A peak of the grid points' densities, as the overview numbers it.
struct overview_peak {
  std::int32_t index = 0;  // the grid point, from 1
  double density = 0;
};

// A cluster of the labels file with its members and the axes of their mean
// state.
struct overview_cluster {
  std::int32_t label = 0;
  std::int64_t members = 0;
  bool mean_known = false;  // false: the members' coordinates cancel, no mean state
  axis_direction s1, s3;
};

// The clusters of labels (one per grid point; noise_label is no cluster),
// largest first, equal ones by label: the order in which they take the
// palette's colours. Means unknown.
std::vector<overview_cluster> clusters_of(const std::vector<std::int32_t>& labels);

// Colours for clusters that stay apart for colour-blind readers: Okabe and
// Ito's, without their black and grey. Clusters past them share one dark
// shade, noise is light grey.
constexpr std::size_t cluster_colours = 7;
std::string cluster_colour(std::size_t rank);  // rank from 0, largest first

struct overview_picture {
  float threshold = 1;
  const std::vector<zel_values>* values = nullptr;  // every grid point's
  std::vector<std::int32_t> counts;                 // neighbours of each grid point
  bool grid = false;
  std::string files;
  std::vector<overview_peak> peaks;                   // densest first; numbered from 1
  const std::vector<std::int32_t>* labels = nullptr;  // each grid point's cluster, or null
  std::vector<overview_cluster> clusters;             // as clusters_of orders them
  std::string labels_file;                            // named in the key
};

// The sigma-1 axes of all grid points, each coloured by its number of
// neighbours; above marker_limit the cells of a fine grid, each coloured by
// the mean number of neighbours of the axes in it. With labels, coloured by
// cluster instead (above marker_limit each cell by the label most of its
// axes carry), each cluster's mean sigma-1 and sigma-3 as large circles and
// squares. The peaks, numbered, as white discs on their sigma-1 axes, and
// listed in the legend with both axes.
std::string render_overview(const overview_picture& picture);

#endif  // ZEL_INSPECT_OVERVIEW_H
