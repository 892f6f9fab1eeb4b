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

#include "model/zel_reader.h"

// Where an axis falls on the net, in radii of the primitive circle from its
// centre: x to the east, y to the south (down the page, as in SVG).
struct net_position {
  double x = 0;
  double y = 0;
};

// The axis of trend and plunge (degrees, plunge positive downwards). An
// axis plunging upwards is drawn at its lower-hemisphere end: trend + 180,
// plunge negated. The distance from the centre is sqrt(2) sin((90 - P)/2).
net_position project_axis(double trend, double plunge);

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

// Nodes across the net's diameter on which Kamb counts are taken.
constexpr int contour_nodes = 61;
// At most this many contour levels; more would merge into one dark band.
constexpr int most_contour_levels = 7;

struct overview_picture {
  float threshold = 1;
  const std::vector<zel_values>* values = nullptr;  // every grid point's
  std::vector<std::int32_t> counts;                 // neighbours of each grid point
  bool grid = false;
  std::string files;
};

// The sigma-1 axes of all grid points, each coloured by its number of
// neighbours; above marker_limit the cells of a fine grid, each coloured by
// the mean number of neighbours of the axes in it.
std::string render_overview(const overview_picture& picture);

#endif  // ZEL_INSPECT_STEREONET_H
