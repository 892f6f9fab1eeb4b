// The picture of one grid point and its neighbours, with its Kamb
// contours when asked.

#include "inspect/stereonet.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "inspect/kamb.h"
#include "inspect/net_svg.h"
#include "inspect/number_text.h"

namespace {

using namespace net_svg;

std::string angle_text(float v) { return rounded_text(v, 5); }

std::string axis_text(float trend, float plunge) {
  return angle_text(trend) + "/" + angle_text(plunge);
}

std::string neighbours_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " neighbour" : " neighbours");
}

// Where the histogram of phi lies in the panel.
struct phi_frame {
  static constexpr double left = panel_left + 40, right = panel_right - 10, top = 440, base = 580;
  static constexpr double bin_width = (right - left) / 10;
};

std::string phi_bars(const std::array<std::int64_t, 10>& bins, std::int64_t most) {
  using f = phi_frame;
  std::string bars;
  for (std::size_t k = 0; k < bins.size(); ++k) {
    if (bins[k] == 0) continue;
    const double h = (f::base - f::top) * static_cast<double>(bins[k]) / static_cast<double>(most);
    bars += svg::rect(f::left + f::bin_width * static_cast<double>(k) + 1, f::base - h,
                      f::bin_width - 2, h)
                .holding(svg::tooltip(std::to_string(bins[k])));
  }
  return svg::group("phi-bars").set("fill", "#5a5a8c").around(bars);
}

std::string phi_axes(std::int64_t most) {
  using f = phi_frame;
  const svg::path_data edges =
      svg::path_data().move(f::left, f::top).vertical(f::base).horizontal(f::right);
  std::string out = svg::path(edges.text()).set("fill", "none").set("stroke", "black").closed();
  for (int k = 0; k <= 10; k += 5) {
    const double x = f::left + f::bin_width * k;
    out += svg::line(x, f::base, x, f::base + 5).set("stroke", "black").closed();
    out += svg::text(x, f::base + 18, "middle").holding(k == 0 ? "0" : k == 5 ? "0.5" : "1");
  }
  out += svg::text(f::left - 6, f::top + 4, "end").holding(std::to_string(most));
  out += svg::text(f::left - 6, f::base + 4, "end").holding("0");
  return out;
}

// The neighbours' phi in ten equal parts of [0, 1], with the grid point's
// own phi as a dashed line.
std::string phi_histogram(const stereonet_picture& picture) {
  using f = phi_frame;
  std::array<std::int64_t, 10> bins{};
  for (const stereonet_neighbour& n : picture.neighbours) {
    const double phi = n.values[4];
    const int k = phi >= 1 ? 9 : phi > 0 ? static_cast<int>(phi * 10) : 0;
    ++bins[static_cast<std::size_t>(std::clamp(k, 0, 9))];
  }
  const std::int64_t most = std::max<std::int64_t>(1, *std::max_element(bins.begin(), bins.end()));
  const double own = std::clamp(static_cast<double>(picture.values[4]), 0.0, 1.0);
  const double own_x = f::left + (f::right - f::left) * own;
  return svg::text((f::left + f::right) / 2, f::top - 14, "middle")
             .set("font-weight", "bold")
             .holding("&#966; of the neighbours") +
         phi_bars(bins, most) + phi_axes(most) +
         svg::line(own_x, f::top - 4, own_x, f::base)
             .in_class("own-phi")
             .set("stroke", "black")
             .set("stroke-dasharray", "4 3")
             .closed() +
         svg::text((f::left + f::right) / 2, f::base + 34, "middle")
             .holding("dashed: &#966; of grid point " + std::to_string(picture.point));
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
  std::string squares;
  for (std::size_t c = 0; c < three.counts.size(); ++c) {
    if (three.counts[c] == 0) continue;
    const double side =
        cell_size * std::sqrt(static_cast<double>(three.counts[c]) / static_cast<double>(most));
    squares += svg::rect(cell_left(c) + (cell_size - side) / 2,
                         cell_top(c) + (cell_size - side) / 2, side, side)
                   .closed();
  }
  out += svg::group("density-s3")
             .set("fill", "none")
             .set("stroke", "black")
             .set("stroke-width", "0.8")
             .set("clip-path", "url(#net)")
             .around(squares);
  return out + colour_bar(110, count_labels(most), {}, "&#963;1 axes per cell", "");
}

// One marker pair per neighbour coloured by its stress difference, with
// the colour bar.
std::string coloured_neighbours(const stereonet_picture& picture) {
  const double t = picture.threshold;
  // The farthest first, so that the nearest neighbours lie on top.
  std::string markers;
  for (std::size_t k = picture.neighbours.size(); k-- > 0;) {
    const stereonet_neighbour& nb = picture.neighbours[k];
    const std::string fill = ramp_colour(nb.distance / t);
    markers += circle_marker("s1", project_axis(nb.values[0], nb.values[1]), 3.5, fill, "black");
    markers += square_marker("s3", project_axis(nb.values[2], nb.values[3]), 3.2, fill, "black");
  }
  const std::string out = svg::group("neighbours").set("stroke-width", "0.4").around(markers);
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
  std::string markers;
  for (const stereonet_neighbour& nb : picture.neighbours) {
    markers +=
        circle_marker("s1", project_axis(nb.values[0], nb.values[1]), 2.4, grey_axis, "none");
    markers +=
        square_marker("s3", project_axis(nb.values[2], nb.values[3]), 2.2, "none", grey_axis);
  }
  return svg::group("neighbours").set("stroke-width", "0.8").around(markers);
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

svg::element& stroked(svg::element& e, const contour_style& style) {
  e.set("stroke", style.colour);
  if (*style.dashes != '\0') e.set("stroke-dasharray", style.dashes);
  return e;
}

std::string contour_path(const std::vector<contour_line>& lines, const contour_style& style,
                         int sigmas) {
  svg::path_data d;
  for (const contour_line& line : lines) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      const net_position& p = line[k];
      if (k == 0) {
        d.move(page_x(p), page_y(p));
      } else {
        d.line(page_x(p), page_y(p));
      }
    }
  }
  return svg::element("path")
      .in_class("contour-" + std::string(style.axis))
      .set("data-sigma", std::to_string(sigmas))
      .set("d", d.text())
      .closed();
}

// A count as sigmas above the uniform count: "E + 12.4&#963;", "E - 3&#963;".
std::string above_uniform(double count, const kamb_cone& cone) {
  const double sigmas = (count - cone.expected) / cone.sigma;
  return std::string("E ") + (sigmas < 0 ? "&#8722; " : "+ ") + rounded_text(std::abs(sigmas), 3) +
         "&#963;";
}

std::string contour_sample(double x, double y, const contour_style& style) {
  svg::element sample = svg::line(x - 12, y, x + 12, y);
  return stroked(sample, style).set("stroke-width", "1.6").closed();
}

// Where the contour key writes its rows: from the top of the panel down.
struct key_rows {
  double x = panel_left + 24;
  double y = 92;
  std::string out;
  void add(const std::string& row, double step = 16) {
    out += svg::text(x - 10, y, "start").holding(row);
    y += step;
  }
};

// How the counts were taken and where the lines lie.
void describe_counting(const kamb_cone& cone, int nodes, int multiple, key_rows* key) {
  const double half_angle = std::acos(cone.cosine) / radian;
  key->add("counting cone " + rounded_text(half_angle, 3) + "&#176; in radius, " +
           rounded_text(100 * cone.area, 3) + "% of the net");
  key->add("counted on " + std::to_string(nodes) + " x " + std::to_string(nodes) +
           " nodes of the net");
  key->add("uniform count E = " + rounded_text(cone.expected, 3) +
           " = 3&#963;, &#963; = " + rounded_text(cone.sigma, 3));
  key->add("lines at E + " + std::to_string(multiple) + "&#963;, E + " +
               std::to_string(2 * multiple) + "&#963;, ... (every " + std::to_string(multiple) +
               "&#963;)",
           0);
}

// The lines of one axis's counts, and its row in the key.
std::string axis_contours(const kamb_grid& grid, const kamb_maximum& top, const kamb_cone& cone,
                          int multiple, const contour_style& style, key_rows* key) {
  const std::vector<double> levels = contour_levels(cone, top.count, multiple);
  std::string paths;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    paths +=
        contour_path(contour_lines(grid, levels[k]), style, multiple * static_cast<int>(k + 1));
  }
  key->y += 18;
  key->out += contour_sample(key->x, key->y - 4, style);
  key->out +=
      svg::text(key->x + 20, key->y, "start")
          .holding(std::string(style.name) + " axes: " + std::to_string(levels.size()) +
                   (levels.size() == 1 ? " line" : " lines") + ", highest " +
                   above_uniform(top.count, cone) + " at " + direction_text(net_vector(top.where)));
  svg::element g = svg::group();
  return stroked(g, style).around(paths);
}

// Kamb contours of the neighbours' sigma-1 and sigma-3 axes on one net,
// one step between levels for both so that equal lines mean equal counts;
// their key at the top of the panel.
std::string neighbour_contours(const stereonet_picture& picture) {
  key_rows key;
  key.out = svg::text(key.x - 10, key.y, "start")
                .set("font-weight", "bold")
                .holding("Kamb contours of the neighbours' axes");
  key.y += 16;
  const svg::element key_group = svg::group("contour-key");
  if (picture.neighbours.empty()) {
    key.add("no neighbours: nothing to count");
    return key_group.around(key.out);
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
  describe_counting(cone, nodes, multiple, &key);
  // One after the other: each adds its row to the key.
  std::string lines = axis_contours(grids[0], tops[0], cone, multiple, s1_contours, &key);
  lines += axis_contours(grids[1], tops[1], cone, multiple, s3_contours, &key);
  return svg::group()
             .set("fill", "none")
             .set("stroke-width", "1.6")
             .set("stroke-linejoin", "round")
             .set("clip-path", "url(#net)")
             .around(lines) +
         key_group.around(key.out);
}

// A row of the legend beside its sample marker.
std::string legend_row(double x, double y, const std::string& text) {
  return svg::text(x + 20, y + 4, "start").holding(text);
}

// A line of the legend without a marker.
std::string legend_note(double x, double y, const std::string& text) {
  return svg::text(x - 10, y + 4, "start").holding(text);
}

// Above marker_limit: what stands for the neighbours' markers; *y is left
// at the last row.
std::string density_key(const stereonet_picture& picture, double x, double* y) {
  const std::string more = "more than " + std::to_string(marker_limit) + " neighbours: ";
  if (picture.contour) return legend_note(x, *y, more + "their contours alone");
  std::string out = legend_note(x, *y, more + "drawn as densities");
  *y += 18;
  out += legend_note(x, *y,
                     "on " + std::to_string(density_cells) + " x " + std::to_string(density_cells) +
                         " equal-area cells:");
  *y += 18;
  out += legend_note(x, *y, "shade: &#963;1 axes per cell");
  *y += 18;
  return out + legend_note(x, *y, "open square, side as &#8730;count: &#963;3 axes");
}

// A neighbour's markers as the net draws them: coloured, or grey beneath
// contours; *y is left at the last row.
std::string marker_key(const stereonet_picture& picture, double x, double* y) {
  const std::string fill = picture.contour ? grey_axis : ramp_colour(0.5);
  std::string out = svg::circle(x, *y)
                        .set("r", "3.5")
                        .set("fill", fill)
                        .set("stroke", picture.contour ? "none" : "black")
                        .set("stroke-width", "0.4")
                        .closed();
  out += legend_row(x, *y, "&#963;1 of a neighbour");
  *y += 20;
  out += svg::rect(x - 3.2, *y - 3.2)
             .set("width", "6.4")
             .set("height", "6.4")
             .set("fill", picture.contour ? "none" : fill)
             .set("stroke", picture.contour ? grey_axis : "black")
             .set("stroke-width", picture.contour ? "0.8" : "0.4")
             .closed();
  out += legend_row(x, *y, "&#963;3 of a neighbour");
  if (picture.contour) return out;
  *y += 20;
  return out + legend_note(x, *y, "colour: stress difference to the grid point");
}

// The markers of the grid point and its neighbours, and how the net shows
// them.
std::string stereonet_legend(const stereonet_picture& picture) {
  double y = 220;
  const double x = panel_left + 24;
  const std::string point = std::to_string(picture.point);
  std::string out = svg::circle(x, y).set("r", "8").set("fill", "black").closed();
  out += legend_row(x, y, "&#963;1 of grid point " + point);
  y += 24;
  out +=
      svg::rect(x - 7, y - 7).set("width", "14").set("height", "14").set("fill", "black").closed();
  out += legend_row(x, y, "&#963;3 of grid point " + point);
  y += 24;
  out += picture.neighbours.size() > marker_limit ? density_key(picture, x, &y)
                                                  : marker_key(picture, x, &y);
  y += 20;
  out += legend_note(x, y, "lower hemisphere, equal area");
  return svg::group("legend").around(out);
}

}  // namespace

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
  out += page_heading(title, subtitle, picture.files);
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
  out += svg::group("own")
             .set("stroke", "white")
             .set("stroke-width", "1.5")
             .around(circle_marker("own-s1", project_axis(own[0], own[1]), 9, "black", "white") +
                     square_marker("own-s3", project_axis(own[2], own[3]), 8, "black", "white"));
  if (n == 0) {
    out += svg::text(centre_x, centre_y + rim + 40, "middle")
               .set("font-size", "14")
               .holding("no neighbours below t = " + float_text(picture.threshold));
  }
  out += stereonet_legend(picture);
  out += phi_histogram(picture);
  out += svg::page_end();
  return out;
}
