// The pieces the stereonet pictures are drawn from: the page and where the
// net lies on it, SVG elements placed by net position, the net itself (its
// disc, 10-degree grid and rim), the colour bar, and the equal-area cells
// of a density. Shared by the picture of one grid point and the overview.

#ifndef ZEL_INSPECT_NET_SVG_H
#define ZEL_INSPECT_NET_SVG_H

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inspect/net_projection.h"
#include "inspect/svg.h"

// A colour of the sequential scale at v in [0, 1] (outside clamped), dark
// blue-violet to yellow, lightness rising all the way: it reads in grey
// print and for the common colour blindnesses. "#rrggbb".
std::string ramp_colour(double v);

namespace net_svg {

constexpr double radian = std::numbers::pi / 180;

// The page: the net on the left, the colour bar, legend and histogram on
// the right.
constexpr svg::page_size page = {960, 640};
constexpr double page_width = page.width;
constexpr double centre_x = 320, centre_y = 350, rim = 240;
constexpr double panel_left = 620, panel_right = 930;

// Cells across the net's diameter when axes are shown as a density: fine
// enough for the pattern, coarse enough that a cell holds several axes.
constexpr int density_cells = 60;
constexpr double cell_size = 2 * rim / density_cells;

double page_x(const net_position& p);
double page_y(const net_position& p);

// Markers of an axis at its place on the net, in the class that tells
// which axis they show.
std::string circle_marker(const char* cls, const net_position& p, double r, const std::string& fill,
                          const char* stroke);
std::string square_marker(const char* cls, const net_position& p, double half,
                          const std::string& fill, const char* stroke);

// The document's start with the net's clip path.
std::string svg_start(std::string_view opening, const std::string& title);

// The title, the subtitle and the files (escaped here) across the top.
std::string page_heading(const std::string& title, const std::string& subtitle,
                         const std::string& files);

// The 10-degree equatorial net. Beneath markers it is light grey; over the
// cells of a density, which would hide it, half-transparent white.
std::string net_grid(bool over_cells);

std::string net_disc();

// The primitive circle, its ticks every 10 degrees, the centre and north:
// drawn last, over whatever the net shows.
std::string net_rim();

// A horizontal colour bar from low to high with labels below, and with
// labels above when given, at the same places.
std::string colour_bar(double y, const std::vector<std::pair<double, std::string>>& below,
                       const std::vector<std::string>& above, const std::string& title_below,
                       const std::string& title_above);

// Counts of positions on the cells of the net; cell (row, column) from the
// top left.
struct density_grid {
  std::vector<std::int64_t> counts =
      std::vector<std::int64_t>(static_cast<std::size_t>(density_cells * density_cells), 0);
  std::vector<double> sums =
      std::vector<double>(static_cast<std::size_t>(density_cells * density_cells), 0);
};

std::size_t cell_of(const net_position& p);
double cell_left(std::size_t cell);
double cell_top(std::size_t cell);

// The cells that hold anything, each in the ramp's colour at its shade.
std::string density_cells_of(const std::vector<double>& shade,
                             const std::vector<std::int64_t>& counts, const char* cls);

// One cell of the net filled in fill.
std::string cell_rect(std::size_t cell, const std::string& fill);

// Round steps for a bar over [0, top]: at most five.
std::vector<std::pair<double, std::string>> count_labels(std::int64_t top);

// The trend and plunge of a unit vector on the lower hemisphere, in whole
// degrees: "120/40".
std::string direction_text(const unit_vector& v);

}  // namespace net_svg

#endif  // ZEL_INSPECT_NET_SVG_H
