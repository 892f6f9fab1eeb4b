// Stress axes on a lower-hemisphere equal-area (Schmidt) net: one grid
// point with its neighbours; the overview of all grid points is in
// overview.h. Rendering is pure and returns the SVG text; the command reads
// the files.

#ifndef ZEL_INSPECT_STEREONET_H
#define ZEL_INSPECT_STEREONET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/net_projection.h"
#include "model/zel_reader.h"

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

#endif  // ZEL_INSPECT_STEREONET_H
