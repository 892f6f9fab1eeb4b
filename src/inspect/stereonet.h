// Stress axes on a lower-hemisphere equal-area (Schmidt) net: one grid
// point with its neighbours, or the sigma-1 axes of all grid points.
// Rendering is pure and returns the SVG text; the command reads the files.

#ifndef ZEL_INSPECT_STEREONET_H
#define ZEL_INSPECT_STEREONET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/label_file.h"
#include "inspect/net_projection.h"
#include "inspect/stress_state.h"
#include "model/zel_reader.h"

// A colour of the sequential scale at v in [0, 1] (outside clamped), dark
// blue-violet to yellow, lightness rising all the way: it reads in grey
// print and for the common colour blindnesses. "#rrggbb".
std::string ramp_colour(double v);

// Above this many axes a net shows their density on a fine equal-area grid
// in place of one marker each: more markers hide one another and make a
// picture too large to open.
constexpr std::size_t marker_limit = 5000;

// How every stereonet picture begins, so that the inspector replaces only
// its own pictures (see may_replace_svg).
constexpr std::string_view stereonet_svg_opening =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- zel_inspect: stereonet of stress axes -->\n";

struct stereonet_neighbour {
  zel_values values;
  float distance = 0;
};

struct stereonet_picture {
  std::int32_t point = 0;  // its index, from 1
  zel_values values{};
  float threshold = 1;
  std::vector<stereonet_neighbour> neighbours;  // nearest first
  bool grid = false;                            // the 10-degree net
  bool contour = false;                         // Kamb contours of the neighbours' axes
  std::string files;                            // named under the title
};

// The grid point's sigma-1 axis as a large circle, its sigma-3 axis as a
// large square; the neighbours' as small ones coloured by their stress
// difference (markers of classes "s1" and "s3"), or above marker_limit
// their densities; beside the net the colour bar, a legend and a histogram
// of the neighbours' phi. With contour, Kamb contours of the neighbours'
// sigma-1 axes (solid, vermilion) and of their sigma-3 axes (dashed, blue)
// over the axes in grey, their levels in the legend in place of the colour
// bar: solid against dashed reads in grey print, and the two hues stay apart
// for the common colour blindnesses.
std::string render_stereonet(const stereonet_picture& picture);

// Nodes across the net's diameter on which Kamb counts are taken: at least
// the fewest, more for a cone too narrow for them (see kamb_nodes).
constexpr int fewest_contour_nodes = 61, most_contour_nodes = 241;
// At most this many contour levels; more would merge into one dark band.
constexpr int most_contour_levels = 7;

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

#endif  // ZEL_INSPECT_STEREONET_H
