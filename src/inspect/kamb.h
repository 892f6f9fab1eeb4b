// Kamb contours of axes on the lower-hemisphere equal-area net: the number
// of axes within a counting cone at each node of a grid over the net, and
// the lines where that count crosses a level (marching squares). Pure: the
// stereonet draws what these functions give.
//
// The cone is chosen for the number of axes N so that a uniform sample's
// expected count E = N A lies k = 3 standard deviations sigma = sqrt(N A
// (1 - A)) above zero, A = k^2 / (N + k^2) being the fraction of the
// hemisphere the cone covers. A count then reads directly in sigmas of a
// uniform sample, whatever N is.

#ifndef ZEL_INSPECT_KAMB_H
#define ZEL_INSPECT_KAMB_H

#include <array>
#include <cstddef>
#include <vector>

#include "inspect/net_projection.h"

// The counting cone for n axes (n >= 1).
struct kamb_cone {
  double area = 0;      // A: the fraction of the hemisphere it covers
  double cosine = 1;    // of its half-angle: an axis counts when |a . c| >= cosine
  double expected = 0;  // E = n A, a uniform sample's mean count
  double sigma = 0;     // sqrt(n A (1 - A))
};
constexpr double kamb_k = 3;
kamb_cone kamb_cone_for(std::size_t n);

// Nodes across the net, from fewest to most, so that neighbouring nodes lie
// no farther apart than the cone's radius: a narrower cone would fall
// between them and miss what it should count. A radian of arc is at most
// one radius of the net on it.
int kamb_nodes(const kamb_cone& cone, int fewest, int most);

// The counts on a square grid of nodes x nodes nodes over [-1, 1]^2 of the
// net (x to the east, y to the south), row by row from the top left. A node
// beyond the rim takes the count of the rim in its direction, so that lines
// run on to the rim and are cut there by the picture.
struct kamb_grid {
  int nodes = 0;
  kamb_cone cone;
  std::vector<double> counts;

  net_position node(int row, int column) const;
  double at(int row, int column) const {
    return counts[static_cast<std::size_t>(row) * static_cast<std::size_t>(nodes) +
                  static_cast<std::size_t>(column)];
  }
  bool inside(int row, int column) const;  // on the net, rim included
};

// Counts the axes (an axis and its opposite count the same) on a grid of
// nodes x nodes (nodes >= 2), each node looking only at the axes in cells
// near it.
kamb_grid kamb_counts(const std::vector<unit_vector>& axes, int nodes);

// The same counts with every axis tried at every node: the twin that
// kamb_counts is tested against.
kamb_grid kamb_counts_reference(const std::vector<unit_vector>& axes, int nodes);

// The largest count over the nodes on the net, and where it is.
struct kamb_maximum {
  double count = 0;
  net_position where;
};
kamb_maximum kamb_peak(const kamb_grid& grid);

// The lines where the grid's counts cross level, each a list of net
// positions; a closed line ends where it starts. Saddles are resolved by
// the mean of the four corners.
using contour_line = std::vector<net_position>;
std::vector<contour_line> contour_lines(const kamb_grid& grid, double level);

// The step between levels for counts up to top: 2 sigma, or a round
// multiple of it (4, 10, 20, 40, 100, ... sigma) when 2 sigma would put
// more than most levels below top. The step in sigmas.
int contour_multiple(const kamb_cone& cone, double top, int most);

// The levels E + step, E + 2 step, ... below top.
std::vector<double> contour_levels(const kamb_cone& cone, double top, int multiple);

#endif  // ZEL_INSPECT_KAMB_H
