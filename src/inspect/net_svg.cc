// The SVG pieces the stereonet pictures share.

#include "inspect/net_svg.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "inspect/number_text.h"

std::string ramp_colour(double v) {
  // Five stops of the viridis scale, joined in straight lines.
  static constexpr std::array<std::array<double, 3>, 5> stops = {{
      {68, 1, 84},
      {59, 82, 139},
      {33, 145, 140},
      {94, 201, 98},
      {253, 231, 37},
  }};
  // A NaN shade is taken as 0. Then v is clamped to [0, 1] and stretched over the four spans
  // between the five stops: v = 0.6 gives at_v = 2.4.
  const double at_v = std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 4;
  // The span is capped at 3, so v = 1 (at_v = 4) uses the last span at f = 1 instead of reading a
  // sixth stop. For at_v = 2.4, k = 2 and f = 0.4.
  const auto k = static_cast<std::size_t>(std::min(3.0, std::floor(at_v)));
  const double f = at_v - static_cast<double>(k);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "#";
  for (std::size_t c = 0; c < 3; ++c) {
    // Each channel is interpolated between two stops in 0..255 and rounded, so it stays in 0..255
    // and always gives two hex digits.
    const int value =
        static_cast<int>(std::lround(stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f));
    // High nibble, then low: 145 gives "9" then "1".
    out += hex[value >> 4];
    out += hex[value & 15];
  }
  return out;
}

namespace net_svg {

namespace {

// The position of a unit vector (east, north, up) on the lower hemisphere;
// an upward one is taken by its opposite end.
net_position project_vector(double east, double north, double up) {
  // Negating all three components turns an upward vector into its downward opposite, the same
  // axis.
  if (up > 0) {
    east = -east;
    north = -north;
    up = -up;
  }
  // Lambert's equal-area map: r = sqrt(1 + up) at the horizontal distance
  // sqrt(1 - up^2), so each component is divided by sqrt(1 - up).
  const double scale = 1 / std::sqrt(std::max(1e-300, 1 - up));
  // A horizontal vector (up = 0) keeps length 1 and lands on the rim, and straight down lands at
  // the centre. North is negated because net y runs south.
  return {east * scale, -north * scale};
}

// A polyline through the projections of the given unit vectors.
std::string net_line(const std::vector<std::array<double, 3>>& vectors) {
  svg::path_data d;
  for (const auto& v : vectors) {
    const net_position p = project_vector(v[0], v[1], v[2]);
    // Points are joined in the order given, so the vectors must follow one another along the
    // curve.
    d.to(page_x(p), page_y(p));
  }
  return svg::path(d.text()).closed();
}

// Great circles through north and south, dipping every 10 degrees to the
// east and west, and small circles about the north-south axis.
std::string grid_circles() {
  std::string out;
  // Dips of 10..170: past 90 the cosine turns negative and the plane dips west instead of east.
  // That gives eight planes on each side.
  for (int dip = 10; dip < 180; dip += 10) {
    if (dip == 90) continue;  // the vertical plane is the north-south diameter, drawn below
    std::vector<std::array<double, 3>> v;
    const double across = std::cos(dip * radian), down = -std::sin(dip * radian);
    // a runs from north (0) through the dip direction to south (180), 61 points. Since s >= 0 and
    // down < 0, only the lower half is traced.
    for (int a = 0; a <= 180; a += 3) {
      const double c = std::cos(a * radian), s = std::sin(a * radian);
      v.push_back({s * across, c, s * down});
    }
    out += net_line(v);
  }
  // Cones of half-angle 10..80 about north and, with end = -1, about south: sixteen small circles.
  for (int cone = 10; cone < 90; cone += 10) {
    for (double end : {1.0, -1.0}) {
      std::vector<std::array<double, 3>> v;
      const double along = end * std::cos(cone * radian), round = std::sin(cone * radian);
      // b stops at 180 so that the up component -round sin b stays at or below zero.
      for (int b = 0; b <= 180; b += 3) {
        v.push_back({round * std::cos(b * radian), along, -round * std::sin(b * radian)});
      }
      out += net_line(v);
    }
  }
  return out;
}

// The colour bar's gradient, the ramp in ten straight steps.
std::string ramp_gradient() {
  std::string stops;
  // Eleven stops at offsets 0, 0.1 … 1, each coloured by ramp_colour at its offset, so the bar
  // follows the cells' colours.
  for (int k = 0; k <= 10; ++k) {
    stops += svg::element("stop")
                 .set("offset", k / 10.0)
                 .set("stop-color", ramp_colour(k / 10.0))
                 .closed();
  }
  // x runs 0 to 1 with y fixed, so the gradient goes left to right. colour_bar fills its bar with
  // it through the id "ramp".
  return svg::element("linearGradient")
      .set("id", "ramp")
      .set("x1", "0")
      .set("x2", "1")
      .set("y1", "0")
      .set("y2", "0")
      .around(stops);
}

}  // namespace

// A net distance of 1 is rim page units: p = (1, 0), the east rim, falls at x = 320 + 240 = 560.
double page_x(const net_position& p) { return centre_x + rim * p.x; }
double page_y(const net_position& p) { return centre_y + rim * p.y; }

std::string circle_marker(const char* cls, const net_position& p, double r, const std::string& fill,
                          const char* stroke) {
  return svg::circle(page_x(p), page_y(p), r)
      .in_class(cls)
      .set("fill", fill)
      .set("stroke", stroke)
      .closed();
}

// half is half the side, so the square is centred on p.
std::string square_marker(const char* cls, const net_position& p, double half,
                          const std::string& fill, const char* stroke) {
  return svg::rect(page_x(p) - half, page_y(p) - half, 2 * half, 2 * half)
      .in_class(cls)
      .set("fill", fill)
      .set("stroke", stroke)
      .closed();
}

// The clip path "net" is the primitive circle, and density_cells_of clips its cells to it by that
// id.
std::string svg_start(std::string_view opening, const std::string& title) {
  return svg::page_start(opening, page, title) +
         svg::element("clipPath")
             .set("id", "net")
             .holding(svg::circle(centre_x, centre_y, rim).tag());
}

std::string net_grid(bool over_cells) {
  svg::element g = svg::group("grid");
  g.set("fill", "none");
  if (over_cells) {
    g.set("stroke", "white").set("stroke-opacity", "0.55");
  } else {
    g.set("stroke", "#c8c8c8");
  }
  g.set("stroke-width", "0.7");
  // The two diameters are the vertical north-south plane and the 90-degree cone, which
  // grid_circles leaves out.
  return g.around(grid_circles() +
                  svg::line(centre_x, centre_y - rim, centre_x, centre_y + rim).closed() +
                  svg::line(centre_x - rim, centre_y, centre_x + rim, centre_y).closed());
}

std::string page_heading(const std::string& title, const std::string& subtitle,
                         const std::string& files) {
  // Three lines centred across the page at y 24, 44 and 62. Only files goes through svg::escaped
  // here.
  return svg::text(page_width / 2, 24, "middle").set("font-size", "16").holding(title) +
         svg::text(page_width / 2, 44, "middle").set("font-size", "14").holding(subtitle) +
         svg::text(page_width / 2, 62, "middle").set("fill", "#555").holding(svg::escaped(files));
}

std::string net_disc() {
  return svg::circle(centre_x, centre_y, rim).set("fill", "white").closed();
}

std::string net_rim() {
  std::string ticks;
  for (int trend = 0; trend < 360; trend += 10) {
    const double s = std::sin(trend * radian), c = std::cos(trend * radian);
    // Ticks are 10 units long at the cardinal points and 6 elsewhere. Trend runs clockwise from
    // north while page y runs down, hence centre_y - rim cos: trend 90 gives (560, 350).
    const double length = trend % 90 == 0 ? 10 : 6;
    ticks += svg::line(centre_x + rim * s, centre_y - rim * c, centre_x + (rim + length) * s,
                       centre_y - (rim + length) * c)
                 .closed();
  }
  return svg::circle(centre_x, centre_y, rim)
             .in_class("primitive")
             .set("fill", "none")
             .set("stroke", "black")
             .closed() +
         svg::group("rim-ticks").set("stroke", "black").around(ticks) +
         svg::line(centre_x - 5, centre_y, centre_x + 5, centre_y).set("stroke", "black").closed() +
         svg::line(centre_x, centre_y - 5, centre_x, centre_y + 5).set("stroke", "black").closed() +
         svg::text(centre_x, centre_y - rim - 16, "middle")
             .set("font-size", "16")
             .set("font-weight", "bold")
             .holding("N");
}

std::string colour_bar(double y, const std::vector<std::pair<double, std::string>>& below,
                       const std::vector<std::string>& above, const std::string& title_below,
                       const std::string& title_above) {
  // The bar spans the panel less 10 units each side, 290 units. A label at v falls at left + width
  // v: v = 0.5 is 145 units in.
  const double width = panel_right - panel_left - 20;
  const double left = panel_left + 10;
  std::string ticks;
  for (const auto& [v, label] : below) {
    ticks += svg::line(left + width * v, y + 14, left + width * v, y + 19).closed();
    // Upper ticks appear only when above has labels, at the same places as the lower ones.
    if (!above.empty()) ticks += svg::line(left + width * v, y - 5, left + width * v, y).closed();
  }
  std::string out = ramp_gradient();
  out += svg::rect(left, y)
             .in_class("colour-bar")
             .set("width", width)
             .set("height", "14")
             .set("fill", "url(#ramp)")
             .set("stroke", "black")
             .closed();
  out += svg::group("bar-ticks").set("stroke", "black").around(ticks);
  for (std::size_t k = 0; k < below.size(); ++k) {
    const double x = left + width * below[k].first;
    out += svg::text(x, y + 31, "middle").holding(below[k].second);
    // Labels in above pair with those in below by index; any beyond below's count are not drawn.
    if (k < above.size()) out += svg::text(x, y - 8, "middle").holding(above[k]);
  }
  out += svg::text(left + width / 2, y + 47, "middle").holding(title_below);
  if (!title_above.empty()) {
    out += svg::text(left + width / 2, y - 24, "middle").holding(title_above);
  }
  return out;
}

std::size_t cell_of(const net_position& p) {
  const auto index = [](double v) {
    // Maps [-1, 1] onto 60 columns: x = 0 gives column 30, just east of centre. Positions past the
    // rim are clamped into the edge cells.
    const int k = static_cast<int>(std::floor((v + 1) / 2 * density_cells));
    return static_cast<std::size_t>(std::clamp(k, 0, density_cells - 1));
  };
  // Row-major from the top left: the row from y, the column from x, as cell_left and cell_top read
  // them back.
  return index(p.y) * static_cast<std::size_t>(density_cells) + index(p.x);
}

double cell_left(std::size_t cell) {
  // The column is cell % 60 and the row cell / 60, in cells of 8 units from the top left of the
  // net's bounding square.
  return centre_x - rim + cell_size * static_cast<double>(cell % density_cells);
}
double cell_top(std::size_t cell) {
  const std::size_t row = cell / density_cells;
  return centre_y - rim + cell_size * static_cast<double>(row);
}

std::string density_cells_of(const std::vector<double>& shade,
                             const std::vector<std::int64_t>& counts, const char* cls) {
  std::string cells;
  for (std::size_t cell = 0; cell < counts.size(); ++cell) {
    // Empty cells are skipped so the disc shows through; shade needs an entry for every cell
    // counted.
    if (counts[cell] == 0) continue;
    cells += cell_rect(cell, ramp_colour(shade[cell]));
  }
  return svg::group(cls).set("clip-path", "url(#net)").around(cells);
}

std::string cell_rect(std::size_t cell, const std::string& fill) {
  // A hair wider than the cell, so that smoothing leaves no seams.
  return svg::rect(cell_left(cell), cell_top(cell), cell_size + 0.3, cell_size + 0.3)
      .set("fill", fill)
      .closed();
}

std::vector<std::pair<double, std::string>> count_labels(std::int64_t top) {
  // A top of zero or less gives the single label 0 and keeps the division below from dividing by
  // zero.
  if (top <= 0) return {{0.0, "0"}};
  const std::int64_t step = svg::count_step(top);
  std::vector<std::pair<double, std::string>> labels;
  // Labels fall at multiples of step, each at c / top along the bar; top is labelled only when it
  // is such a multiple.
  for (std::int64_t c = 0; c <= top; c += step) {
    labels.emplace_back(static_cast<double>(c) / static_cast<double>(top), std::to_string(c));
  }
  return labels;
}

std::string direction_text(const unit_vector& v) {
  const double sign = v[2] > 0 ? -1 : 1;
  // An upward vector is read by its opposite end, as project_vector draws it. atan2(east, north)
  // gives trend clockwise from north: (1, 0, 0) gives 90.
  double trend = std::atan2(sign * v[0], sign * v[1]) / radian;
  if (trend < 0) trend += 360;
  // The min keeps asin in range when rounding pushes the component just past 1.
  const double plunge = std::asin(std::min(1.0, std::abs(v[2]))) / radian;
  // A trend that rounds to 360, such as 359.6, is written as 0.
  return rounded_text(std::round(trend) == 360 ? 0 : std::round(trend), 3) + "/" +
         rounded_text(std::round(plunge), 2);
}

}  // namespace net_svg
