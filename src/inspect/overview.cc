// The overview picture: every grid point's sigma-1 axis as a marker or a
// cell, coloured by its count or its cluster, with peaks and the key.

#include "inspect/overview.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "inspect/kamb.h"
#include "inspect/net_svg.h"
#include "inspect/number_text.h"

namespace {

using namespace net_svg;

constexpr const char* noise_colour = "#c8c8c8";
constexpr const char* other_cluster_colour = "#555555";
// Text of the keys that list rows: smaller than the labels, so that a row
// with both axes fits the panel.
std::string row_text(double x, double y, const std::string& text) {
  return svg::text(x, y, "start").set("font-size", "11").holding(text);
}

std::string bold_text(double x, double y, const char* anchor, const std::string& text) {
  return svg::text(x, y, anchor).set("font-weight", "bold").holding(text);
}

// The number of a peak, on the net and in the key.
std::string peak_number(double x, double y, const std::string& number) {
  return svg::text(x, y, "middle")
      .set("font-size", "11")
      .set("font-weight", "bold")
      .holding(number);
}

// The grid points with the most neighbours on top.
std::string count_markers(const std::vector<zel_values>& values, const overview_picture& picture,
                          std::size_t n, std::int64_t top) {
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return picture.counts[a] < picture.counts[b];
  });
  std::string markers;
  for (std::size_t k : order) {
    markers += circle_marker(
        "s1", project_axis(values[k][0], values[k][1]), 3.5,
        ramp_colour(static_cast<double>(picture.counts[k]) / static_cast<double>(top)), "black");
  }
  return svg::group("grid-points").set("stroke-width", "0.4").around(markers);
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
  std::string markers;
  for (const auto& [rank, k] : order) {
    const bool noise = rank == cluster_ranks::noise_rank;
    markers += circle_marker("s1", project_axis(values[k][0], values[k][1]), noise ? 2.5 : 3.5,
                             cluster_ranks::colour(rank), noise ? "#8c8c8c" : "black");
  }
  return svg::group("grid-points").set("stroke-width", "0.4").around(markers);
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
  std::string cells;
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
    cells += cell_rect(cell, cluster_ranks::colour(best));
    a = b;
  }
  return svg::group("cluster-cells").set("clip-path", "url(#net)").around(cells);
}

// The mean axes of each cluster, large and ringed in black, over the grid
// points.
std::string cluster_means(const std::vector<overview_cluster>& clusters) {
  std::string markers;
  for (std::size_t r = clusters.size(); r-- > 0;) {
    const overview_cluster& c = clusters[r];
    if (!c.mean_known) continue;
    const std::string fill = cluster_colour(r);
    markers += circle_marker("mean-s1", project_axis(c.s1.trend, c.s1.plunge), 8, fill, "black");
    markers += square_marker("mean-s3", project_axis(c.s3.trend, c.s3.plunge), 7, fill, "black");
  }
  return svg::group("cluster-means").set("stroke-width", "1.5").around(markers);
}

std::string lower_axis_text(const axis_direction& a) {
  return direction_text(axis_vector(a.trend, a.plunge));
}

std::string key_disc(double x, double y, const std::string& fill, double r = 4) {
  return svg::circle(x, y, r)
      .set("fill", fill)
      .set("stroke", "black")
      .set("stroke-width", "0.4")
      .closed();
}

std::string grid_points_text(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " grid point" : " grid points");
}

// The markers of a cluster's mean axes, in white, at the key's row y.
std::string mean_key(double x, double y) {
  const auto ringed = [](svg::element e) {
    return e.set("fill", "white").set("stroke", "black").set("stroke-width", "1.5").closed();
  };
  return ringed(svg::circle(x + 6, y - 4).set("r", "7")) +
         ringed(svg::rect(x + 22, y - 10).set("width", "12").set("height", "12")) +
         row_text(x + 42, y, "a cluster's mean &#963;1 and &#963;3, in its colour");
}

// The clusters' colours, sizes and mean axes, from y down; *y is left
// below the last row.
std::string cluster_key(const overview_picture& picture, std::int64_t noise, double* y) {
  const double x = panel_left + 14;
  const std::vector<overview_cluster>& clusters = picture.clusters;
  std::string out = bold_text(x, *y, "start",
                              std::to_string(clusters.size()) +
                                  (clusters.size() == 1 ? " cluster" : " clusters") + " of " +
                                  svg::escaped(picture.labels_file));
  *y += 18;
  for (std::size_t r = 0; r < std::min(cluster_colours, clusters.size()); ++r) {
    const overview_cluster& c = clusters[r];
    out += key_disc(x + 6, *y - 4, cluster_colour(r));
    std::string row = "cluster " + std::to_string(c.label) + ": " + std::to_string(c.members) +
                      (c.members == 1 ? " point" : " points");
    row += c.mean_known
               ? ", mean &#963;1 " + lower_axis_text(c.s1) + ", &#963;3 " + lower_axis_text(c.s3)
               : ", no mean state";
    out += row_text(x + 18, *y, row);
    *y += 16;
  }
  if (clusters.size() > cluster_colours) {
    std::int64_t members = 0;
    for (std::size_t r = cluster_colours; r < clusters.size(); ++r) members += clusters[r].members;
    out += key_disc(x + 6, *y - 4, other_cluster_colour);
    const std::size_t others = clusters.size() - cluster_colours;
    out += row_text(x + 18, *y,
                    std::to_string(others) +
                        (others == 1 ? " smaller cluster: " : " smaller clusters, one shade: ") +
                        grid_points_text(members));
    *y += 16;
  }
  out += key_disc(x + 6, *y - 4, noise_colour, 3);
  out += row_text(x + 18, *y, "noise: " + grid_points_text(noise));
  *y += 20;
  out += mean_key(x, *y);
  *y += 22;
  return svg::group("cluster-key").around(out);
}

// A peak's white disc.
svg::element peak_disc(double x, double y, const char* r) {
  return std::move(svg::circle(x, y)
                       .set("r", r)
                       .set("fill", "white")
                       .set("stroke", "black")
                       .set("stroke-width", "1.2"));
}

// The peaks as numbered white discs on their sigma-1 axes, the densest on
// top.
std::string peak_marks(const overview_picture& picture, const std::vector<zel_values>& values) {
  std::string marks;
  for (std::size_t r = picture.peaks.size(); r-- > 0;) {
    const std::size_t k = static_cast<std::size_t>(picture.peaks[r].index - 1);
    if (k >= values.size()) continue;
    const net_position p = project_axis(values[k][0], values[k][1]);
    marks += peak_disc(page_x(p), page_y(p), "9").in_class("peak").closed();
    marks += peak_number(page_x(p), page_y(p) + 4, std::to_string(r + 1));
  }
  return svg::group("peaks").around(marks);
}

// The peaks by rank, as many as fit above the panel's foot.
std::string peak_key(const overview_picture& picture, const std::vector<zel_values>& values,
                     double y) {
  constexpr double foot = 628, row = 15;
  const double x = panel_left + 14;
  std::string out = peak_disc(x + 6, y - 4, "8").closed();
  out += peak_number(x + 6, y, "1");
  out += bold_text(x + 20, y, "start", "peaks by density at s = t, densest first:");
  y += 18;
  out += row_text(x, y, "rank: grid point (density), its &#963;1 on the net");
  y += 16;
  const std::size_t shown = picture.peaks.size();
  for (std::size_t r = 0; r < shown; ++r) {
    if (y + row > foot && r + 1 < shown) {
      out += row_text(x, y, "and " + std::to_string(shown - r) + " more, numbered on the net");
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
    out += row_text(x, y, text);
    y += row;
  }
  return svg::group("peak-key").around(out);
}

// How the grid points are drawn, from y down.
std::string overview_legend(const overview_picture& picture, bool density, double* y) {
  const double x = panel_left + 14;
  const bool clusters = picture.labels != nullptr;
  std::string out;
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
    out += svg::text(x, *y, "start").holding(line);
    *y += 18;
  }
  return svg::group("legend").around(out);
}

// The grid points by cluster on the net, with the clusters' means, and
// their key from the top of the panel; *y is left below it.
std::string cluster_view(const overview_picture& picture, const std::vector<zel_values>& values,
                         std::size_t n, double* y) {
  const bool density = n > marker_limit;
  const cluster_ranks ranks(picture.clusters);
  std::string out = density ? cluster_cells(values, *picture.labels, ranks, n)
                            : cluster_markers(values, *picture.labels, ranks, n);
  if (picture.grid && density) out += net_grid(true);
  out += net_rim();
  out += cluster_means(picture.clusters);
  std::int64_t noise = 0;
  for (std::size_t k = 0; k < n; ++k) noise += (*picture.labels)[k] == noise_label;
  *y = 96;
  return out + cluster_key(picture, noise, y);
}

// The grid points by their number of neighbours on the net, with the
// colour bar up to top.
std::string count_view(const overview_picture& picture, const std::vector<zel_values>& values,
                       std::size_t n, std::int64_t top) {
  const bool density = n > marker_limit;
  std::string out =
      density ? count_cells(values, picture, n, top) : count_markers(values, picture, n, top);
  if (picture.grid && density) out += net_grid(true);
  return out + net_rim() +
         colour_bar(
             110, count_labels(top), {},
             density ? "mean neighbours per grid point in the cell" : "neighbours per grid point",
             "");
}

}  // namespace

std::vector<overview_cluster> clusters_of(const std::vector<std::int32_t>& labels) {
  std::map<std::int32_t, std::int64_t> members;
  for (std::int32_t label : labels) {
    if (label != noise_label) ++members[label];
  }
  std::vector<overview_cluster> clusters;
  clusters.reserve(members.size());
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
  out += page_heading("&#963;1 axes of " + what,
                      "neighbours below t = " + float_text(picture.threshold) + ": " +
                          std::to_string(low) + " to " + std::to_string(high) + " per grid point",
                      picture.files);
  out += net_disc();
  if (picture.grid && !density) out += net_grid(false);
  double y = 220;
  out += picture.labels != nullptr
             ? cluster_view(picture, values, n, &y)
             : count_view(picture, values, n, std::max<std::int32_t>(high, 1));
  out += overview_legend(picture, density, &y);
  if (!picture.peaks.empty()) {
    out += peak_marks(picture, values);
    out += peak_key(picture, values, y + 14);
  }
  out += svg::page_end();
  return out;
}
