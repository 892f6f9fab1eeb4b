#include "inspect/stereonet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "inspect/kamb.h"
#include "inspect/number_text.h"
#include "inspect/pair_statistics.h"

namespace {

constexpr double radian = std::numbers::pi / 180;

// The page: the net on the left, the colour bar, legend and histogram on
// the right.
constexpr double page_width = 960, page_height = 640;
constexpr double centre_x = 320, centre_y = 350, rim = 240;
constexpr double panel_left = 620, panel_right = 930;

// Cells across the net's diameter when axes are shown as a density: fine
// enough for the pattern, coarse enough that a cell holds several axes.
constexpr int density_cells = 60;

std::string at(double v) { return fixed_text(v, 2); }

double page_x(const net_position& p) { return centre_x + rim * p.x; }
double page_y(const net_position& p) { return centre_y + rim * p.y; }

// The position of a unit vector (east, north, up) on the lower hemisphere;
// an upward one is taken by its opposite end.
net_position project_vector(double east, double north, double up) {
  if (up > 0) {
    east = -east;
    north = -north;
    up = -up;
  }
  // Lambert's equal-area map: r = sqrt(1 + up) at the horizontal distance
  // sqrt(1 - up^2), so each component is divided by sqrt(1 - up).
  const double scale = 1 / std::sqrt(std::max(1e-300, 1 - up));
  return {east * scale, -north * scale};
}

std::string text_element(double x, double y, const char* anchor, const std::string& text,
                         const std::string& extra = "") {
  return "<text x=\"" + at(x) + "\" y=\"" + at(y) + "\" text-anchor=\"" + anchor + "\"" + extra +
         ">" + text + "</text>\n";
}

std::string line_element(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + at(x1) + "\" y1=\"" + at(y1) + "\" x2=\"" + at(x2) + "\" y2=\"" + at(y2) +
         "\"/>\n";
}

std::string circle_marker(const char* cls, const net_position& p, double r, const std::string& fill,
                          const char* stroke) {
  return "<circle class=\"" + std::string(cls) + "\" cx=\"" + at(page_x(p)) + "\" cy=\"" +
         at(page_y(p)) + "\" r=\"" + at(r) + "\" fill=\"" + fill + "\" stroke=\"" + stroke +
         "\"/>\n";
}

std::string square_marker(const char* cls, const net_position& p, double half,
                          const std::string& fill, const char* stroke) {
  return "<rect class=\"" + std::string(cls) + "\" x=\"" + at(page_x(p) - half) + "\" y=\"" +
         at(page_y(p) - half) + "\" width=\"" + at(2 * half) + "\" height=\"" + at(2 * half) +
         "\" fill=\"" + fill + "\" stroke=\"" + stroke + "\"/>\n";
}

std::string angle_text(float v) { return rounded_text(v, 5); }

std::string axis_text(float trend, float plunge) {
  return angle_text(trend) + "/" + angle_text(plunge);
}

std::string svg_start(std::string_view opening, const std::string& title) {
  std::string out = svg_document_start(opening, 960, 640, title);
  out += "<clipPath id=\"net\"><circle cx=\"" + at(centre_x) + "\" cy=\"" + at(centre_y) +
         "\" r=\"" + at(rim) + "\"/></clipPath>\n";
  return out;
}

// A polyline through the projections of the given unit vectors.
std::string net_line(const std::vector<std::array<double, 3>>& vectors) {
  std::string d;
  for (const auto& v : vectors) {
    const net_position p = project_vector(v[0], v[1], v[2]);
    d += (d.empty() ? "M" : "L") + at(page_x(p)) + " " + at(page_y(p));
  }
  return "<path d=\"" + d + "\"/>\n";
}

// The 10-degree equatorial net. Beneath markers it is light grey; over the
// cells of a density, which would hide it, half-transparent white.
std::string net_grid(bool over_cells) {
  std::string out;
  {
    out += over_cells
               ? "<g class=\"grid\" fill=\"none\" stroke=\"white\" stroke-opacity=\"0.55\" "
                 "stroke-width=\"0.7\">\n"
               : "<g class=\"grid\" fill=\"none\" stroke=\"#c8c8c8\" stroke-width=\"0.7\">\n";
    // Great circles through north and south, dipping every 10 degrees to
    // the east and west, and small circles about the north-south axis.
    for (int dip = 10; dip < 180; dip += 10) {
      if (dip == 90) continue;  // the vertical plane is the north-south diameter, drawn below
      std::vector<std::array<double, 3>> v;
      const double across = std::cos(dip * radian), down = -std::sin(dip * radian);
      for (int a = 0; a <= 180; a += 3) {
        const double c = std::cos(a * radian), s = std::sin(a * radian);
        v.push_back({s * across, c, s * down});
      }
      out += net_line(v);
    }
    for (int cone = 10; cone < 90; cone += 10) {
      for (double end : {1.0, -1.0}) {
        std::vector<std::array<double, 3>> v;
        const double along = end * std::cos(cone * radian), round = std::sin(cone * radian);
        for (int b = 0; b <= 180; b += 3) {
          v.push_back({round * std::cos(b * radian), along, -round * std::sin(b * radian)});
        }
        out += net_line(v);
      }
    }
    out += line_element(centre_x, centre_y - rim, centre_x, centre_y + rim);
    out += line_element(centre_x - rim, centre_y, centre_x + rim, centre_y);
    out += "</g>\n";
  }
  return out;
}

std::string net_disc() {
  return "<circle cx=\"" + at(centre_x) + "\" cy=\"" + at(centre_y) + "\" r=\"" + at(rim) +
         "\" fill=\"white\"/>\n";
}

// The primitive circle, its ticks every 10 degrees, the centre and north:
// drawn last, over whatever the net shows.
std::string net_rim() {
  std::string out;
  out += "<circle class=\"primitive\" cx=\"" + at(centre_x) + "\" cy=\"" + at(centre_y) +
         "\" r=\"" + at(rim) + "\" fill=\"none\" stroke=\"black\"/>\n";
  out += "<g class=\"rim-ticks\" stroke=\"black\">\n";
  for (int trend = 0; trend < 360; trend += 10) {
    const double s = std::sin(trend * radian), c = std::cos(trend * radian);
    const double length = trend % 90 == 0 ? 10 : 6;
    out += line_element(centre_x + rim * s, centre_y - rim * c, centre_x + (rim + length) * s,
                        centre_y - (rim + length) * c);
  }
  out += "</g>\n";
  out += "<line x1=\"" + at(centre_x - 5) + "\" y1=\"" + at(centre_y) + "\" x2=\"" +
         at(centre_x + 5) + "\" y2=\"" + at(centre_y) + "\" stroke=\"black\"/>\n";
  out += "<line x1=\"" + at(centre_x) + "\" y1=\"" + at(centre_y - 5) + "\" x2=\"" + at(centre_x) +
         "\" y2=\"" + at(centre_y + 5) + "\" stroke=\"black\"/>\n";
  out += text_element(centre_x, centre_y - rim - 16, "middle", "N",
                      " font-size=\"16\" font-weight=\"bold\"");
  return out;
}

// A horizontal colour bar from low to high with labels below, and with
// labels above when given, at the same places.
std::string colour_bar(double y, const std::vector<std::pair<double, std::string>>& below,
                       const std::vector<std::string>& above, const std::string& title_below,
                       const std::string& title_above) {
  std::string out = "<linearGradient id=\"ramp\" x1=\"0\" x2=\"1\" y1=\"0\" y2=\"0\">\n";
  for (int k = 0; k <= 10; ++k) {
    out += "<stop offset=\"" + at(k / 10.0) + "\" stop-color=\"" + ramp_colour(k / 10.0) + "\"/>\n";
  }
  out += "</linearGradient>\n";
  const double width = panel_right - panel_left - 20;
  const double left = panel_left + 10;
  out += "<rect class=\"colour-bar\" x=\"" + at(left) + "\" y=\"" + at(y) + "\" width=\"" +
         at(width) + "\" height=\"14\" fill=\"url(#ramp)\" stroke=\"black\"/>\n";
  out += "<g class=\"bar-ticks\" stroke=\"black\">\n";
  for (const auto& [v, label] : below) {
    out += line_element(left + width * v, y + 14, left + width * v, y + 19);
    if (!above.empty()) out += line_element(left + width * v, y - 5, left + width * v, y);
  }
  out += "</g>\n";
  for (std::size_t k = 0; k < below.size(); ++k) {
    const double x = left + width * below[k].first;
    out += text_element(x, y + 31, "middle", below[k].second);
    if (k < above.size()) out += text_element(x, y - 8, "middle", above[k]);
  }
  out += text_element(left + width / 2, y + 47, "middle", title_below);
  if (!title_above.empty()) out += text_element(left + width / 2, y - 24, "middle", title_above);
  return out;
}

// Counts of positions on the cells of the net; cell (row, column) from the
// top left.
struct density_grid {
  std::vector<std::int64_t> counts =
      std::vector<std::int64_t>(static_cast<std::size_t>(density_cells * density_cells), 0);
  std::vector<double> sums =
      std::vector<double>(static_cast<std::size_t>(density_cells * density_cells), 0);
};

std::size_t cell_of(const net_position& p) {
  const auto index = [](double v) {
    const int k = static_cast<int>(std::floor((v + 1) / 2 * density_cells));
    return static_cast<std::size_t>(std::clamp(k, 0, density_cells - 1));
  };
  return index(p.y) * static_cast<std::size_t>(density_cells) + index(p.x);
}

constexpr double cell_size = 2 * rim / density_cells;

double cell_left(std::size_t cell) {
  return centre_x - rim + cell_size * static_cast<double>(cell % density_cells);
}
double cell_top(std::size_t cell) {
  return centre_y - rim + cell_size * static_cast<double>(cell / density_cells);
}

std::string density_cells_of(const std::vector<double>& shade,
                             const std::vector<std::int64_t>& counts, const char* cls) {
  std::string out = "<g class=\"" + std::string(cls) + "\" clip-path=\"url(#net)\">\n";
  for (std::size_t cell = 0; cell < counts.size(); ++cell) {
    if (counts[cell] == 0) continue;
    // A hair wider than the cell, so that smoothing leaves no seams.
    out += "<rect x=\"" + at(cell_left(cell)) + "\" y=\"" + at(cell_top(cell)) + "\" width=\"" +
           at(cell_size + 0.3) + "\" height=\"" + at(cell_size + 0.3) + "\" fill=\"" +
           ramp_colour(shade[cell]) + "\"/>\n";
  }
  return out + "</g>\n";
}

// Round steps for a bar over [0, top]: at most five.
std::vector<std::pair<double, std::string>> count_labels(std::int64_t top) {
  std::vector<std::pair<double, std::string>> labels;
  if (top <= 0) return {{0.0, "0"}};
  std::int64_t step = 1;
  for (std::int64_t power = 1;; power *= 10) {
    bool found = false;
    for (std::int64_t m : {1, 2, 5}) {
      if (top <= 5 * m * power) {
        step = m * power;
        found = true;
        break;
      }
    }
    if (found) break;
  }
  for (std::int64_t c = 0; c <= top; c += step) {
    labels.emplace_back(static_cast<double>(c) / static_cast<double>(top), std::to_string(c));
  }
  return labels;
}

std::string neighbours_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " neighbour" : " neighbours");
}

// The neighbours' phi in ten equal parts of [0, 1], with the grid point's
// own phi as a dashed line.
std::string phi_histogram(const stereonet_picture& picture) {
  std::array<std::int64_t, 10> bins{};
  for (const stereonet_neighbour& n : picture.neighbours) {
    const double phi = n.values[4];
    const int k = phi >= 1 ? 9 : phi > 0 ? static_cast<int>(phi * 10) : 0;
    ++bins[static_cast<std::size_t>(std::clamp(k, 0, 9))];
  }
  const std::int64_t most = std::max<std::int64_t>(1, *std::max_element(bins.begin(), bins.end()));
  const double left = panel_left + 40, right = panel_right - 10, top = 440, base = 580;
  const double w = (right - left) / 10;
  std::string out = text_element((left + right) / 2, top - 14, "middle", "&#966; of the neighbours",
                                 " font-weight=\"bold\"");
  out += "<g class=\"phi-bars\" fill=\"#5a5a8c\">\n";
  for (std::size_t k = 0; k < bins.size(); ++k) {
    if (bins[k] == 0) continue;
    const double h = (base - top) * static_cast<double>(bins[k]) / static_cast<double>(most);
    out += "<rect x=\"" + at(left + w * static_cast<double>(k) + 1) + "\" y=\"" + at(base - h) +
           "\" width=\"" + at(w - 2) + "\" height=\"" + at(h) + "\"><title>" +
           std::to_string(bins[k]) + "</title></rect>\n";
  }
  out += "</g>\n";
  out += "<path d=\"M" + at(left) + " " + at(top) + "V" + at(base) + "H" + at(right) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  for (int k = 0; k <= 10; k += 5) {
    const double x = left + w * k;
    out += "<line x1=\"" + at(x) + "\" y1=\"" + at(base) + "\" x2=\"" + at(x) + "\" y2=\"" +
           at(base + 5) + "\" stroke=\"black\"/>\n";
    out += text_element(x, base + 18, "middle", k == 0 ? "0" : k == 5 ? "0.5" : "1");
  }
  out += text_element(left - 6, top + 4, "end", std::to_string(most));
  out += text_element(left - 6, base + 4, "end", "0");
  const double own = std::clamp(static_cast<double>(picture.values[4]), 0.0, 1.0);
  out += "<line class=\"own-phi\" x1=\"" + at(left + (right - left) * own) + "\" y1=\"" +
         at(top - 4) + "\" x2=\"" + at(left + (right - left) * own) + "\" y2=\"" + at(base) +
         "\" stroke=\"black\" stroke-dasharray=\"4 3\"/>\n";
  out += text_element((left + right) / 2, base + 34, "middle",
                      "dashed: &#966; of grid point " + std::to_string(picture.point));
  return out;
}

// Above marker_limit: the sigma-1 axes as shaded cells, their count in the
// colour bar, the sigma-3 axes as open squares. Equal cells of the
// projected plane hold equal areas of the sphere, so the counts compare
// directly.
std::string neighbour_cells(const stereonet_picture& picture) {
  density_grid one, three;
  for (const stereonet_neighbour& nb : picture.neighbours) {
    ++one.counts[cell_of(project_axis(nb.values[0], nb.values[1]))];
    ++three.counts[cell_of(project_axis(nb.values[2], nb.values[3]))];
  }
  const std::int64_t most = std::max(*std::max_element(one.counts.begin(), one.counts.end()),
                                     *std::max_element(three.counts.begin(), three.counts.end()));
  std::vector<double> shade(one.counts.size());
  for (std::size_t c = 0; c < shade.size(); ++c) {
    shade[c] = static_cast<double>(one.counts[c]) / static_cast<double>(most);
  }
  std::string out = density_cells_of(shade, one.counts, "density-s1");
  // The sigma-3 axes over them as open squares whose side grows with the
  // count, so that both patterns stay visible.
  out +=
      "<g class=\"density-s3\" fill=\"none\" stroke=\"black\" stroke-width=\"0.8\" "
      "clip-path=\"url(#net)\">\n";
  for (std::size_t c = 0; c < three.counts.size(); ++c) {
    if (three.counts[c] == 0) continue;
    const double side =
        cell_size * std::sqrt(static_cast<double>(three.counts[c]) / static_cast<double>(most));
    out += "<rect x=\"" + at(cell_left(c) + (cell_size - side) / 2) + "\" y=\"" +
           at(cell_top(c) + (cell_size - side) / 2) + "\" width=\"" + at(side) + "\" height=\"" +
           at(side) + "\"/>\n";
  }
  out += "</g>\n";
  return out + colour_bar(110, count_labels(most), {}, "&#963;1 axes per cell", "");
}

// One marker pair per neighbour coloured by its stress difference, with
// the colour bar.
std::string coloured_neighbours(const stereonet_picture& picture) {
  const double t = picture.threshold;
  // The farthest first, so that the nearest neighbours lie on top.
  std::string out = "<g class=\"neighbours\" stroke-width=\"0.4\">\n";
  for (std::size_t k = picture.neighbours.size(); k-- > 0;) {
    const stereonet_neighbour& nb = picture.neighbours[k];
    const std::string fill = ramp_colour(nb.distance / t);
    out += circle_marker("s1", project_axis(nb.values[0], nb.values[1]), 3.5, fill, "black");
    out += square_marker("s3", project_axis(nb.values[2], nb.values[3]), 3.2, fill, "black");
  }
  out += "</g>\n";
  std::vector<std::pair<double, std::string>> below;
  std::vector<std::string> above;
  for (int k = 0; k <= 4; ++k) {
    const double d = t * k / 4;
    below.emplace_back(k / 4.0, rounded_text(d, 3));
    above.push_back(rounded_text(2 * std::asin(std::min(1.0, d / 2)) / radian, 3) + "&#176;");
  }
  return out +
         colour_bar(110, below, above, "stress difference d", "angle &#952; = 2&#183;asin(d/2)");
}

// Beneath contours the axes themselves in light grey: they show where the
// counts come from without competing with the lines.
constexpr const char* grey_axis = "#a8a8a8";

std::string grey_neighbours(const stereonet_picture& picture) {
  std::string out = "<g class=\"neighbours\" stroke-width=\"0.8\">\n";
  for (const stereonet_neighbour& nb : picture.neighbours) {
    out += circle_marker("s1", project_axis(nb.values[0], nb.values[1]), 2.4, grey_axis, "none");
    out += square_marker("s3", project_axis(nb.values[2], nb.values[3]), 2.2, "none", grey_axis);
  }
  return out + "</g>\n";
}

// The contours of one axis of the neighbours: the colour-blind-safe hues
// of Okabe and Ito, and solid against dashed for grey print.
struct contour_style {
  const char* axis;  // "s1" or "s3"
  const char* name;  // as the legend writes it
  const char* colour;
  const char* dashes;  // "" for solid
};
constexpr contour_style s1_contours = {"s1", "&#963;1", "#d55e00", ""};
constexpr contour_style s3_contours = {"s3", "&#963;3", "#0072b2", "6 3"};

std::string stroke_of(const contour_style& style) {
  std::string out = " stroke=\"" + std::string(style.colour) + "\"";
  if (*style.dashes != '\0') out += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
  return out;
}

std::string contour_path(const std::vector<contour_line>& lines, const contour_style& style,
                         int sigmas) {
  std::string d;
  for (const contour_line& line : lines) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      const net_position& p = line[k];
      d += (k == 0 ? "M" : "L") + at(page_x(p)) + " " + at(page_y(p));
    }
  }
  return "<path class=\"contour-" + std::string(style.axis) + "\" data-sigma=\"" +
         std::to_string(sigmas) + "\" d=\"" + d + "\"/>\n";
}

// A count as sigmas above the uniform count: "E + 12.4&#963;", "E - 3&#963;".
std::string above_uniform(double count, const kamb_cone& cone) {
  const double sigmas = (count - cone.expected) / cone.sigma;
  return std::string("E ") + (sigmas < 0 ? "&#8722; " : "+ ") + rounded_text(std::abs(sigmas), 3) +
         "&#963;";
}

// The trend and plunge of a unit vector on the lower hemisphere.
std::string direction_text(const unit_vector& v) {
  const double sign = v[2] > 0 ? -1 : 1;
  double trend = std::atan2(sign * v[0], sign * v[1]) / radian;
  if (trend < 0) trend += 360;
  const double plunge = std::asin(std::min(1.0, std::abs(v[2]))) / radian;
  return rounded_text(std::round(trend) == 360 ? 0 : std::round(trend), 3) + "/" +
         rounded_text(std::round(plunge), 2);
}

std::string contour_sample(double x, double y, const contour_style& style) {
  return "<line x1=\"" + at(x - 12) + "\" y1=\"" + at(y) + "\" x2=\"" + at(x + 12) + "\" y2=\"" +
         at(y) + "\"" + stroke_of(style) + " stroke-width=\"1.6\"/>\n";
}

// Kamb contours of the neighbours' sigma-1 and sigma-3 axes on one net,
// one step between levels for both so that equal lines mean equal counts;
// their key at the top of the panel.
std::string neighbour_contours(const stereonet_picture& picture) {
  const std::size_t n = picture.neighbours.size();
  const double x = panel_left + 24;
  double y = 92;
  std::string out = "<g class=\"contour-key\">\n";
  out += text_element(x - 10, y, "start", "Kamb contours of the neighbours' axes",
                      " font-weight=\"bold\"");
  y += 16;
  if (n == 0) {
    out += text_element(x - 10, y, "start", "no neighbours: nothing to count");
    return out + "</g>\n";
  }
  std::vector<unit_vector> one, three;
  for (const stereonet_neighbour& nb : picture.neighbours) {
    one.push_back(axis_vector(nb.values[0], nb.values[1]));
    three.push_back(axis_vector(nb.values[2], nb.values[3]));
  }
  const int nodes = kamb_nodes(kamb_cone_for(one.size()), fewest_contour_nodes, most_contour_nodes);
  const kamb_grid grids[2] = {kamb_counts(one, nodes), kamb_counts(three, nodes)};
  const kamb_maximum tops[2] = {kamb_peak(grids[0]), kamb_peak(grids[1])};
  const kamb_cone& cone = grids[0].cone;
  const int multiple =
      contour_multiple(cone, std::max(tops[0].count, tops[1].count), most_contour_levels);
  const double half_angle = std::acos(cone.cosine) / radian;
  out += text_element(x - 10, y, "start",
                      "counting cone " + rounded_text(half_angle, 3) + "&#176; in radius, " +
                          rounded_text(100 * cone.area, 3) + "% of the net");
  y += 16;
  out += text_element(
      x - 10, y, "start",
      "counted on " + std::to_string(nodes) + " x " + std::to_string(nodes) + " nodes of the net");
  y += 16;
  out += text_element(x - 10, y, "start",
                      "uniform count E = " + rounded_text(cone.expected, 3) +
                          " = 3&#963;, &#963; = " + rounded_text(cone.sigma, 3));
  y += 16;
  out += text_element(x - 10, y, "start",
                      "lines at E + " + std::to_string(multiple) + "&#963;, E + " +
                          std::to_string(2 * multiple) + "&#963;, ... (every " +
                          std::to_string(multiple) + "&#963;)");
  std::string lines =
      "<g fill=\"none\" stroke-width=\"1.6\" stroke-linejoin=\"round\" "
      "clip-path=\"url(#net)\">\n";
  const contour_style* styles[2] = {&s1_contours, &s3_contours};
  for (int a = 0; a < 2; ++a) {
    const contour_style& style = *styles[a];
    const std::vector<double> levels = contour_levels(cone, tops[a].count, multiple);
    lines += "<g" + stroke_of(style) + ">\n";
    for (std::size_t k = 0; k < levels.size(); ++k) {
      lines += contour_path(contour_lines(grids[a], levels[k]), style,
                            multiple * static_cast<int>(k + 1));
    }
    lines += "</g>\n";
    y += 18;
    out += contour_sample(x, y - 4, style);
    out += text_element(x + 20, y, "start",
                        std::string(style.name) + " axes: " + std::to_string(levels.size()) +
                            (levels.size() == 1 ? " line" : " lines") + ", highest " +
                            above_uniform(tops[a].count, cone) + " at " +
                            direction_text(net_vector(tops[a].where)));
  }
  lines += "</g>\n";
  return lines + out + "</g>\n";
}

// The markers of the grid point and its neighbours, and how the net shows
// them.
std::string stereonet_legend(const stereonet_picture& picture) {
  const bool density = picture.neighbours.size() > marker_limit;
  double y = 220;
  const double x = panel_left + 24;
  std::string out = "<g class=\"legend\">\n";
  out += "<circle cx=\"" + at(x) + "\" cy=\"" + at(y) + "\" r=\"8\" fill=\"black\"/>\n";
  out += text_element(x + 20, y + 4, "start",
                      "&#963;1 of grid point " + std::to_string(picture.point));
  y += 24;
  out += "<rect x=\"" + at(x - 7) + "\" y=\"" + at(y - 7) +
         "\" width=\"14\" height=\"14\" fill=\"black\"/>\n";
  out += text_element(x + 20, y + 4, "start",
                      "&#963;3 of grid point " + std::to_string(picture.point));
  y += 24;
  if (density && picture.contour) {
    out += text_element(
        x - 10, y + 4, "start",
        "more than " + std::to_string(marker_limit) + " neighbours: their contours alone");
  } else if (density) {
    out += text_element(
        x - 10, y + 4, "start",
        "more than " + std::to_string(marker_limit) + " neighbours: drawn as densities");
    y += 18;
    out += text_element(x - 10, y + 4, "start",
                        "on " + std::to_string(density_cells) + " x " +
                            std::to_string(density_cells) + " equal-area cells:");
    y += 18;
    out += text_element(x - 10, y + 4, "start", "shade: &#963;1 axes per cell");
    y += 18;
    out += text_element(x - 10, y + 4, "start", "open square, side as &#8730;count: &#963;3 axes");
  } else {
    const std::string fill = picture.contour ? grey_axis : ramp_colour(0.5);
    const std::string stroke = picture.contour ? "none" : "black";
    out += "<circle cx=\"" + at(x) + "\" cy=\"" + at(y) + "\" r=\"3.5\" fill=\"" + fill +
           "\" stroke=\"" + stroke + "\" stroke-width=\"0.4\"/>\n";
    out += text_element(x + 20, y + 4, "start", "&#963;1 of a neighbour");
    y += 20;
    out += "<rect x=\"" + at(x - 3.2) + "\" y=\"" + at(y - 3.2) +
           "\" width=\"6.4\" height=\"6.4\" fill=\"" + (picture.contour ? "none" : fill) +
           "\" stroke=\"" + (picture.contour ? grey_axis : "black") + "\" stroke-width=\"" +
           (picture.contour ? "0.8" : "0.4") + "\"/>\n";
    out += text_element(x + 20, y + 4, "start", "&#963;3 of a neighbour");
    y += 20;
    if (!picture.contour) {
      out += text_element(x - 10, y + 4, "start", "colour: stress difference to the grid point");
    } else {
      y -= 20;
    }
  }
  y += 20;
  out += text_element(x - 10, y + 4, "start", "lower hemisphere, equal area");
  return out + "</g>\n";
}

// ---- The overview of all grid points --------------------------------------

constexpr const char* noise_colour = "#c8c8c8";
constexpr const char* other_cluster_colour = "#555555";
// Text of the keys that list rows: smaller than the labels, so that a row
// with both axes fits the panel.
constexpr const char* row_font = " font-size=\"11\"";

// The grid points with the most neighbours on top.
std::string count_markers(const std::vector<zel_values>& values, const overview_picture& picture,
                          std::size_t n, std::int64_t top) {
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return picture.counts[a] < picture.counts[b];
  });
  std::string out = "<g class=\"grid-points\" stroke-width=\"0.4\">\n";
  for (std::size_t k : order) {
    out += circle_marker(
        "s1", project_axis(values[k][0], values[k][1]), 3.5,
        ramp_colour(static_cast<double>(picture.counts[k]) / static_cast<double>(top)), "black");
  }
  return out + "</g>\n";
}

std::string count_cells(const std::vector<zel_values>& values, const overview_picture& picture,
                        std::size_t n, std::int64_t top) {
  density_grid cells;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t c = cell_of(project_axis(values[k][0], values[k][1]));
    ++cells.counts[c];
    cells.sums[c] += picture.counts[k];
  }
  std::vector<double> shade(cells.counts.size());
  for (std::size_t c = 0; c < shade.size(); ++c) {
    if (cells.counts[c] > 0) {
      shade[c] = cells.sums[c] / static_cast<double>(cells.counts[c]) / static_cast<double>(top);
    }
  }
  return density_cells_of(shade, cells.counts, "density-s1");
}

// Where each label stands in the clusters' order: the colour it takes, and
// which of two labels a tie goes to. Noise comes last.
class cluster_ranks {
 public:
  explicit cluster_ranks(const std::vector<overview_cluster>& clusters) {
    for (std::size_t r = 0; r < clusters.size(); ++r) rank_[clusters[r].label] = r;
  }
  std::size_t of(std::int32_t label) const {
    const auto found = rank_.find(label);
    return found == rank_.end() ? noise_rank : found->second;
  }
  static std::string colour(std::size_t rank) {
    return rank == noise_rank ? noise_colour : cluster_colour(rank);
  }
  static constexpr std::size_t noise_rank = static_cast<std::size_t>(-1);

 private:
  std::map<std::int32_t, std::size_t> rank_;
};

// Noise beneath, then the clusters from the largest up, so that a small
// cluster is not hidden under a large one.
std::string cluster_markers(const std::vector<zel_values>& values,
                            const std::vector<std::int32_t>& labels, const cluster_ranks& ranks,
                            std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (rank, grid point)
  order.reserve(n);
  for (std::size_t k = 0; k < n; ++k) order.emplace_back(ranks.of(labels[k]), k);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    const auto key = [](std::size_t r) { return r == cluster_ranks::noise_rank ? 0 : r + 1; };
    return key(a.first) < key(b.first);
  });
  std::string out = "<g class=\"grid-points\" stroke-width=\"0.4\">\n";
  for (const auto& [rank, k] : order) {
    const bool noise = rank == cluster_ranks::noise_rank;
    out += circle_marker("s1", project_axis(values[k][0], values[k][1]), noise ? 2.5 : 3.5,
                         cluster_ranks::colour(rank), noise ? "#8c8c8c" : "black");
  }
  return out + "</g>\n";
}

// Each cell in the label most of its axes carry; a tie goes to the larger
// cluster; noise takes a cell only with more axes there than any cluster.
std::string cluster_cells(const std::vector<zel_values>& values,
                          const std::vector<std::int32_t>& labels, const cluster_ranks& ranks,
                          std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> cell_ranks;  // (cell, rank)
  cell_ranks.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    cell_ranks.emplace_back(cell_of(project_axis(values[k][0], values[k][1])), ranks.of(labels[k]));
  }
  std::sort(cell_ranks.begin(), cell_ranks.end());
  std::string out = "<g class=\"cluster-cells\" clip-path=\"url(#net)\">\n";
  for (std::size_t a = 0; a < cell_ranks.size();) {
    const std::size_t cell = cell_ranks[a].first;
    std::size_t best = 0, best_count = 0;
    std::size_t b = a;
    while (b < cell_ranks.size() && cell_ranks[b].first == cell) {
      std::size_t e = b;
      while (e < cell_ranks.size() && cell_ranks[e] == cell_ranks[b]) ++e;
      // Ranks come in increasing order, noise last: a strict > keeps ties
      // with the larger cluster.
      if (e - b > best_count) {
        best = cell_ranks[b].second;
        best_count = e - b;
      }
      b = e;
    }
    out += "<rect x=\"" + at(cell_left(cell)) + "\" y=\"" + at(cell_top(cell)) + "\" width=\"" +
           at(cell_size + 0.3) + "\" height=\"" + at(cell_size + 0.3) + "\" fill=\"" +
           cluster_ranks::colour(best) + "\"/>\n";
    a = b;
  }
  return out + "</g>\n";
}

// The mean axes of each cluster, large and ringed in black, over the grid
// points.
std::string cluster_means(const std::vector<overview_cluster>& clusters) {
  std::string out = "<g class=\"cluster-means\" stroke-width=\"1.5\">\n";
  for (std::size_t r = clusters.size(); r-- > 0;) {
    const overview_cluster& c = clusters[r];
    if (!c.mean_known) continue;
    const std::string fill = cluster_colour(r);
    out += circle_marker("mean-s1", project_axis(c.s1.trend, c.s1.plunge), 8, fill, "black");
    out += square_marker("mean-s3", project_axis(c.s3.trend, c.s3.plunge), 7, fill, "black");
  }
  return out + "</g>\n";
}

std::string lower_axis_text(const axis_direction& a) {
  return direction_text(axis_vector(a.trend, a.plunge));
}

std::string key_disc(double x, double y, const std::string& fill, double r = 4) {
  return "<circle cx=\"" + at(x) + "\" cy=\"" + at(y) + "\" r=\"" + at(r) + "\" fill=\"" + fill +
         "\" stroke=\"black\" stroke-width=\"0.4\"/>\n";
}

std::string grid_points_text(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " grid point" : " grid points");
}

// The clusters' colours, sizes and mean axes, from y down; *y is left
// below the last row.
std::string cluster_key(const overview_picture& picture, std::int64_t noise, double* y) {
  const double x = panel_left + 14;
  const std::vector<overview_cluster>& clusters = picture.clusters;
  std::string out = "<g class=\"cluster-key\">\n";
  out += text_element(x, *y, "start",
                      std::to_string(clusters.size()) +
                          (clusters.size() == 1 ? " cluster" : " clusters") + " of " +
                          xml_escaped(picture.labels_file),
                      " font-weight=\"bold\"");
  *y += 18;
  for (std::size_t r = 0; r < std::min(cluster_colours, clusters.size()); ++r) {
    const overview_cluster& c = clusters[r];
    out += key_disc(x + 6, *y - 4, cluster_colour(r));
    std::string row = "cluster " + std::to_string(c.label) + ": " + std::to_string(c.members) +
                      (c.members == 1 ? " point" : " points");
    row += c.mean_known
               ? ", mean &#963;1 " + lower_axis_text(c.s1) + ", &#963;3 " + lower_axis_text(c.s3)
               : ", no mean state";
    out += text_element(x + 18, *y, "start", row, row_font);
    *y += 16;
  }
  if (clusters.size() > cluster_colours) {
    std::int64_t members = 0;
    for (std::size_t r = cluster_colours; r < clusters.size(); ++r) members += clusters[r].members;
    out += key_disc(x + 6, *y - 4, other_cluster_colour);
    const std::size_t others = clusters.size() - cluster_colours;
    out +=
        text_element(x + 18, *y, "start",
                     std::to_string(others) +
                         (others == 1 ? " smaller cluster: " : " smaller clusters, one shade: ") +
                         grid_points_text(members),
                     row_font);
    *y += 16;
  }
  out += key_disc(x + 6, *y - 4, noise_colour, 3);
  out += text_element(x + 18, *y, "start", "noise: " + grid_points_text(noise), row_font);
  *y += 20;
  out += "<circle cx=\"" + at(x + 6) + "\" cy=\"" + at(*y - 4) +
         "\" r=\"7\" fill=\"white\" stroke=\"black\" stroke-width=\"1.5\"/>\n";
  out += "<rect x=\"" + at(x + 22) + "\" y=\"" + at(*y - 10) +
         "\" width=\"12\" height=\"12\" fill=\"white\" stroke=\"black\" stroke-width=\"1.5\"/>\n";
  out += text_element(x + 42, *y, "start", "a cluster's mean &#963;1 and &#963;3, in its colour",
                      row_font);
  *y += 22;
  return out + "</g>\n";
}

// The peaks as numbered white discs on their sigma-1 axes, the densest on
// top.
std::string peak_marks(const overview_picture& picture, const std::vector<zel_values>& values) {
  std::string out = "<g class=\"peaks\">\n";
  for (std::size_t r = picture.peaks.size(); r-- > 0;) {
    const std::size_t k = static_cast<std::size_t>(picture.peaks[r].index - 1);
    if (k >= values.size()) continue;
    const net_position p = project_axis(values[k][0], values[k][1]);
    out += "<circle class=\"peak\" cx=\"" + at(page_x(p)) + "\" cy=\"" + at(page_y(p)) +
           "\" r=\"9\" fill=\"white\" stroke=\"black\" stroke-width=\"1.2\"/>\n";
    out += text_element(page_x(p), page_y(p) + 4, "middle", std::to_string(r + 1),
                        " font-size=\"11\" font-weight=\"bold\"");
  }
  return out + "</g>\n";
}

// The peaks by rank, as many as fit above the panel's foot.
std::string peak_key(const overview_picture& picture, const std::vector<zel_values>& values,
                     double y) {
  constexpr double foot = 628, row = 15;
  const double x = panel_left + 14;
  std::string out = "<g class=\"peak-key\">\n";
  out += "<circle cx=\"" + at(x + 6) + "\" cy=\"" + at(y - 4) +
         "\" r=\"8\" fill=\"white\" stroke=\"black\" stroke-width=\"1.2\"/>\n";
  out += text_element(x + 6, y, "middle", "1", " font-size=\"11\" font-weight=\"bold\"");
  out += text_element(x + 20, y, "start",
                      "peaks by density at s = t, densest first:", " font-weight=\"bold\"");
  y += 18;
  out +=
      text_element(x, y, "start", "rank: grid point (density), its &#963;1 on the net", row_font);
  y += 16;
  const std::size_t shown = picture.peaks.size();
  for (std::size_t r = 0; r < shown; ++r) {
    if (y + row > foot && r + 1 < shown) {
      out +=
          text_element(x, y, "start",
                       "and " + std::to_string(shown - r) + " more, numbered on the net", row_font);
      break;
    }
    const overview_peak& p = picture.peaks[r];
    const std::size_t k = static_cast<std::size_t>(p.index - 1);
    std::string text = std::to_string(r + 1) + ": " + std::to_string(p.index) + " (" +
                       rounded_text(p.density, 4) + ")";
    if (k < values.size()) {
      text += ", &#963;1 " + direction_text(axis_vector(values[k][0], values[k][1])) +
              ", &#963;3 " + direction_text(axis_vector(values[k][2], values[k][3]));
    }
    out += text_element(x, y, "start", text, row_font);
    y += row;
  }
  return out + "</g>\n";
}

// How the grid points are drawn, from y down.
std::string overview_legend(const overview_picture& picture, bool density, double* y) {
  const double x = panel_left + 14;
  const bool clusters = picture.labels != nullptr;
  std::string out = "<g class=\"legend\">\n";
  std::vector<std::string> lines;
  if (density && clusters) {
    lines = {"more than " + std::to_string(marker_limit) + " grid points: drawn on " +
                 std::to_string(density_cells) + " x " + std::to_string(density_cells),
             "equal-area cells, each in the colour of the", "label most of its axes carry"};
  } else if (density) {
    lines = {"more than " + std::to_string(marker_limit) + " grid points: drawn on " +
                 std::to_string(density_cells) + " x " + std::to_string(density_cells),
             "equal-area cells, each shaded by the mean", "number of neighbours of the axes in it"};
  } else if (clusters) {
    lines = {"circle: the &#963;1 axis of a grid point,", "coloured by its cluster"};
  } else {
    lines = {"circle: the &#963;1 axis of a grid point,", "coloured by its number of neighbours"};
  }
  lines.push_back("lower hemisphere, equal area");
  for (const std::string& line : lines) {
    out += text_element(x, *y, "start", line);
    *y += 18;
  }
  return out + "</g>\n";
}

}  // namespace

std::string ramp_colour(double v) {
  // Five stops of the viridis scale, joined in straight lines.
  static constexpr std::array<std::array<double, 3>, 5> stops = {{
      {68, 1, 84},
      {59, 82, 139},
      {33, 145, 140},
      {94, 201, 98},
      {253, 231, 37},
  }};
  const double at_v = std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 4;
  const auto k = static_cast<std::size_t>(std::min(3.0, std::floor(at_v)));
  const double f = at_v - static_cast<double>(k);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "#";
  for (std::size_t c = 0; c < 3; ++c) {
    const int value =
        static_cast<int>(std::lround(stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f));
    out += hex[value >> 4];
    out += hex[value & 15];
  }
  return out;
}

std::string render_stereonet(const stereonet_picture& picture) {
  const zel_values& own = picture.values;
  const std::size_t n = picture.neighbours.size();
  const bool density = n > marker_limit;
  // Contours replace the cells: both on one net would hide each other.
  const bool cells = density && !picture.contour;
  const std::string title = "Grid point " + std::to_string(picture.point) + ": &#963;1 " +
                            axis_text(own[0], own[1]) + ", &#963;3 " + axis_text(own[2], own[3]) +
                            ", &#966; " + angle_text(own[4]);
  const std::string subtitle = neighbours_text(n) + " below t = " + float_text(picture.threshold);
  std::string out = svg_start(stereonet_svg_opening, "Grid point " + std::to_string(picture.point) +
                                                         ", " + subtitle + ": " + picture.files);
  out += text_element(page_width / 2, 24, "middle", title, " font-size=\"16\"");
  out += text_element(page_width / 2, 44, "middle", subtitle, " font-size=\"14\"");
  out += text_element(page_width / 2, 62, "middle", xml_escaped(picture.files), " fill=\"#555\"");
  out += net_disc();
  if (picture.grid && !cells) out += net_grid(false);
  if (picture.contour) {
    if (!density) out += grey_neighbours(picture);
    out += neighbour_contours(picture);
  } else if (density) {
    out += neighbour_cells(picture);
  } else {
    out += coloured_neighbours(picture);
  }
  if (picture.grid && cells) out += net_grid(true);
  out += net_rim();
  out += "<g class=\"own\" stroke=\"white\" stroke-width=\"1.5\">\n";
  out += circle_marker("own-s1", project_axis(own[0], own[1]), 9, "black", "white");
  out += square_marker("own-s3", project_axis(own[2], own[3]), 8, "black", "white");
  out += "</g>\n";
  if (n == 0) {
    out += text_element(centre_x, centre_y + rim + 40, "middle",
                        "no neighbours below t = " + float_text(picture.threshold),
                        " font-size=\"14\"");
  }
  out += stereonet_legend(picture);
  out += phi_histogram(picture);
  out += "</svg>\n";
  return out;
}

std::vector<overview_cluster> clusters_of(const std::vector<std::int32_t>& labels) {
  std::map<std::int32_t, std::int64_t> members;
  for (std::int32_t label : labels) {
    if (label != noise_label) ++members[label];
  }
  std::vector<overview_cluster> clusters;
  for (const auto& [label, count] : members) clusters.push_back({label, count, false, {}, {}});
  std::stable_sort(
      clusters.begin(), clusters.end(),
      [](const overview_cluster& a, const overview_cluster& b) { return a.members > b.members; });
  return clusters;
}

std::string cluster_colour(std::size_t rank) {
  static constexpr const char* palette[cluster_colours] = {
      "#e69f00",  // orange
      "#56b4e9",  // sky blue
      "#009e73",  // bluish green
      "#f0e442",  // yellow
      "#0072b2",  // blue
      "#d55e00",  // vermilion
      "#cc79a7",  // reddish purple
  };
  return rank < cluster_colours ? palette[rank] : other_cluster_colour;
}

std::string render_overview(const overview_picture& picture) {
  static const std::vector<zel_values> none;
  const std::vector<zel_values>& values = picture.values != nullptr ? *picture.values : none;
  std::size_t n = std::min(values.size(), picture.counts.size());
  if (picture.labels != nullptr) n = std::min(n, picture.labels->size());
  const bool density = n > marker_limit;
  std::int32_t low = 0, high = 0;
  if (n > 0) {
    const auto [a, b] = std::minmax_element(
        picture.counts.begin(), picture.counts.begin() + static_cast<std::ptrdiff_t>(n));
    low = *a;
    high = *b;
  }
  const std::string what = grid_points_text(static_cast<std::int64_t>(n));
  std::string out =
      svg_start(stereonet_svg_opening, "&#963;1 axes of " + what + ": " + picture.files);
  out += text_element(page_width / 2, 24, "middle", "&#963;1 axes of " + what, " font-size=\"16\"");
  out += text_element(page_width / 2, 44, "middle",
                      "neighbours below t = " + float_text(picture.threshold) + ": " +
                          std::to_string(low) + " to " + std::to_string(high) + " per grid point",
                      " font-size=\"14\"");
  out += text_element(page_width / 2, 62, "middle", xml_escaped(picture.files), " fill=\"#555\"");
  out += net_disc();
  if (picture.grid && !density) out += net_grid(false);
  const std::int64_t top = std::max<std::int32_t>(high, 1);
  double y = 220;
  if (picture.labels != nullptr) {
    const cluster_ranks ranks(picture.clusters);
    out += density ? cluster_cells(values, *picture.labels, ranks, n)
                   : cluster_markers(values, *picture.labels, ranks, n);
    if (picture.grid && density) out += net_grid(true);
    out += net_rim();
    out += cluster_means(picture.clusters);
    std::int64_t noise = 0;
    for (std::size_t k = 0; k < n; ++k) noise += (*picture.labels)[k] == noise_label;
    y = 96;
    out += cluster_key(picture, noise, &y);
  } else {
    out += density ? count_cells(values, picture, n, top) : count_markers(values, picture, n, top);
    if (picture.grid && density) out += net_grid(true);
    out += net_rim();
    out += colour_bar(
        110, count_labels(top), {},
        density ? "mean neighbours per grid point in the cell" : "neighbours per grid point", "");
  }
  out += overview_legend(picture, density, &y);
  if (!picture.peaks.empty()) {
    out += peak_marks(picture, values);
    out += peak_key(picture, values, y + 14);
  }
  out += "</svg>\n";
  return out;
}
