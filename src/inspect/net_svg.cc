// The SVG pieces the stereonet pictures share.

#include "inspect/net_svg.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "inspect/number_text.h"
#include "inspect/pair_statistics.h"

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

namespace net_svg {

namespace {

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

// A polyline through the projections of the given unit vectors.
std::string net_line(const std::vector<std::array<double, 3>>& vectors) {
  std::string d;
  for (const auto& v : vectors) {
    const net_position p = project_vector(v[0], v[1], v[2]);
    d += (d.empty() ? "M" : "L") + at(page_x(p)) + " " + at(page_y(p));
  }
  return "<path d=\"" + d + "\"/>\n";
}

}  // namespace

std::string at(double v) { return fixed_text(v, 2); }

double page_x(const net_position& p) { return centre_x + rim * p.x; }
double page_y(const net_position& p) { return centre_y + rim * p.y; }

std::string text_element(double x, double y, const char* anchor, const std::string& text,
                         const std::string& extra) {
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

std::string svg_start(std::string_view opening, const std::string& title) {
  std::string out = svg_document_start(opening, 960, 640, title);
  out += "<clipPath id=\"net\"><circle cx=\"" + at(centre_x) + "\" cy=\"" + at(centre_y) +
         "\" r=\"" + at(rim) + "\"/></clipPath>\n";
  return out;
}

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

std::size_t cell_of(const net_position& p) {
  const auto index = [](double v) {
    const int k = static_cast<int>(std::floor((v + 1) / 2 * density_cells));
    return static_cast<std::size_t>(std::clamp(k, 0, density_cells - 1));
  };
  return index(p.y) * static_cast<std::size_t>(density_cells) + index(p.x);
}

double cell_left(std::size_t cell) {
  return centre_x - rim + cell_size * static_cast<double>(cell % density_cells);
}
double cell_top(std::size_t cell) {
  const std::size_t row = cell / density_cells;
  return centre_y - rim + cell_size * static_cast<double>(row);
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

std::string direction_text(const unit_vector& v) {
  const double sign = v[2] > 0 ? -1 : 1;
  double trend = std::atan2(sign * v[0], sign * v[1]) / radian;
  if (trend < 0) trend += 360;
  const double plunge = std::asin(std::min(1.0, std::abs(v[2]))) / radian;
  return rounded_text(std::round(trend) == 360 ? 0 : std::round(trend), 3) + "/" +
         rounded_text(std::round(plunge), 2);
}

}  // namespace net_svg
