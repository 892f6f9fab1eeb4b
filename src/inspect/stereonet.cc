// The picture of one grid point and its neighbours, with its Kamb
// contours when asked.

#include "inspect/stereonet.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "inspect/kamb.h"
#include "inspect/net_svg.h"
#include "inspect/number_text.h"
#include "inspect/pair_statistics.h"

namespace {

using namespace net_svg;

std::string angle_text(float v) { return rounded_text(v, 5); }

std::string axis_text(float trend, float plunge) {
  return angle_text(trend) + "/" + angle_text(plunge);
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
