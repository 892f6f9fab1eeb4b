// stats: the text of the figures and the histogram picture.

#include "inspect/pair_statistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "inspect/number_text.h"
#include "inspect/svg.h"

namespace {

constexpr int bar_width = 40;

std::string pad_left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string pad_right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string line(const std::string& label, const std::string& value) {
  return pad_right(label, 20) + value + "\n";
}

// The lower end of bin k, for people.
std::string edge(const pair_statistics& s, std::size_t k) {
  if (k == 0) return "0";
  if (k == s.bins.size()) return float_text(s.threshold);
  return rounded_text(static_cast<double>(s.threshold) * static_cast<double>(k) /
                          static_cast<double>(s.bins.size()),
                      4);
}

}  // namespace

int bin_of(float d, float threshold, int bins) {
  const double at = std::floor(static_cast<double>(d) / static_cast<double>(threshold) * bins);
  if (!(at >= 0)) return 0;  // below 0, or not a number
  return at >= bins ? bins - 1 : static_cast<int>(at);
}

std::int32_t count_quantile(const pair_statistics& s, double q) {
  const auto rank = static_cast<std::int64_t>(std::ceil(q * static_cast<double>(s.groups)));
  std::int64_t seen = 0;
  for (const auto& [count, points] : s.counts) {
    seen += points;
    if (seen >= rank) return count;
  }
  return s.counts.empty() ? 0 : s.counts.rbegin()->first;
}

std::int64_t pair_count(const pair_statistics& s) {
  std::int64_t pairs = 0;
  for (std::int64_t n : s.bins) pairs += n;
  return pairs;
}

std::string render_statistics(const pair_statistics& s) {
  std::string out;
  out += line("grid points", std::to_string(s.ngp));
  if (s.groups != std::max<std::int64_t>(s.ngp, 0)) {
    out += line("whole groups", std::to_string(s.groups));
  }
  out += line("pairs", std::to_string(pair_count(s)));
  out += line("threshold", float_text(s.threshold));
  if (s.groups == 0) return out;

  std::int64_t entries = 0;
  for (const auto& [count, points] : s.counts) entries += std::int64_t{count} * points;
  out += "neighbours per grid point\n";
  out += line("  min", std::to_string(s.counts.begin()->first));
  out += line("  max", std::to_string(s.counts.rbegin()->first));
  out +=
      line("  mean", fixed_text(static_cast<double>(entries) / static_cast<double>(s.groups), 2));
  std::string quantiles;
  for (int percent : {10, 25, 50, 75, 90}) {
    if (!quantiles.empty()) quantiles += "  ";
    quantiles +=
        std::to_string(percent) + "%: " + std::to_string(count_quantile(s, percent / 100.0));
  }
  out += line("  quantiles", quantiles);

  out += "distances of the pairs over [0, " + float_text(s.threshold) + ")\n";
  std::vector<std::string> labels;
  std::size_t label_width = 0;
  for (std::size_t k = 0; k < s.bins.size(); ++k) {
    labels.push_back("[" + edge(s, k) + ", " + edge(s, k + 1) + ")");
    label_width = std::max(label_width, labels.back().size());
  }
  const std::int64_t most = *std::max_element(s.bins.begin(), s.bins.end());
  const std::size_t count_width = std::to_string(most).size();
  for (std::size_t k = 0; k < s.bins.size(); ++k) {
    std::size_t bar = 0;
    if (s.bins[k] > 0) {
      // Every bin that holds a pair shows at least one mark.
      bar = static_cast<std::size_t>(std::max<std::int64_t>(1, s.bins[k] * bar_width / most));
    }
    std::string row = "  " + pad_right(labels[k], label_width) + "  " +
                      pad_left(std::to_string(s.bins[k]), count_width);
    if (bar > 0) row += "  " + std::string(bar, '#');
    out += row + "\n";
  }
  return out;
}

std::string pairs_text(std::int64_t n) { return std::to_string(n) + (n == 1 ? " pair" : " pairs"); }

namespace {

constexpr svg::page_size histogram_page = {640, 380};
constexpr const char* bar_colour = "#4a78a8";

// The picture's room for one character of its 12-pixel labels: wide enough
// for the digits of the common sans-serif faces, so that a label measured
// by it fits wherever the viewer draws it.
constexpr double char_room = 0.65 * svg_font_size;

// The significant digits that write v (> 0) to within a part in 10^5 of
// itself, and the first of them.
int significant_digits(double v, int* lead) {
  const double magnitude = std::floor(std::log10(v));
  for (int d = 1; d <= 6; ++d) {
    const double scaled = v * std::pow(10.0, d - 1 - magnitude);
    if (std::abs(std::round(scaled) - scaled) <= 1e-5 * scaled) {
      *lead = static_cast<int>(std::round(scaled) / std::pow(10.0, d - 1));
      return d;
    }
  }
  *lead = 0;
  return 7;
}

// The bins from one tick of the distance axis to the next. The ticks stand
// on bin edges, so that each bar lies between two of them, three to ten
// steps across, at the roundest distances that the edges offer: the
// fewest digits, then a step of 1, 2 or 5 times a power of ten, then a
// last tick on t itself, then about six steps.
std::size_t tick_bins(std::size_t n, double threshold) {
  std::size_t best = 1;
  double best_score = 1e300;
  for (std::size_t m = 1; m <= n; ++m) {
    const std::size_t steps = n / m;
    if (steps < 3 || steps > 10) continue;
    int lead = 0;
    const int digits =
        significant_digits(threshold * static_cast<double>(m) / static_cast<double>(n), &lead);
    const bool one_two_five = digits == 1 && (lead == 1 || lead == 2 || lead == 5);
    const double score = digits * 100.0 + (one_two_five ? 0 : 10) + (n % m == 0 ? 0 : 2) +
                         std::abs(static_cast<double>(steps) - 6);
    if (score < best_score) {
      best_score = score;
      best = m;
    }
  }
  return best;
}

// The step of the angle axis in degrees: about seven steps, 1, 2 or 5 times
// a power of ten, or above 10 degrees a divisor of 90 as angles are read.
double degree_step(double most) {
  const double raw = most / 7;
  if (raw <= 10) return svg::round_step(raw);
  for (double step : {15.0, 30.0, 45.0}) {
    if (step >= raw) return step;
  }
  return 90;
}

std::int64_t fullest_bin(const pair_statistics& s) {
  return s.bins.empty() ? 0 : *std::max_element(s.bins.begin(), s.bins.end());
}

// Where the plot lies on the page and how distances and counts map onto
// it. The count axis runs to a whole step at or above the fullest bin; its
// widest label, the top one, sets the left margin.
struct histogram_frame {
  explicit histogram_frame(const pair_statistics& s)
      : n(std::max<std::size_t>(s.bins.size(), 1)),
        t(s.threshold),
        step(svg::count_step(fullest_bin(s))),
        count_top(std::max<std::int64_t>(step, (fullest_bin(s) + step - 1) / step * step)),
        left(svg_count_title_right + 6 +
             char_room * static_cast<double>(std::to_string(count_top).size()) + 8),
        plot_w(histogram_page.width - left - right),
        base(top + plot_h) {}

  static constexpr double top = 90, bottom = 50, right = 24;
  static constexpr double plot_h = histogram_page.height - top - bottom;

  double x_of(double d) const { return left + plot_w * d / t; }
  double x_of_edge(std::size_t k) const {
    return left + plot_w * static_cast<double>(k) / static_cast<double>(n);
  }
  double y_of(std::int64_t count) const {
    return base - plot_h * static_cast<double>(count) / static_cast<double>(count_top);
  }

  std::size_t n;  // bins, at least one
  double t;
  std::int64_t step, count_top;
  double left, plot_w, base;
};

// Grid lines behind the bars, then the bars side by side. At many bins a
// bar is less than a pixel wide, and an outline of another colour would
// hide it: the outline, half a pixel each side, is the bar's own colour and
// only closes the faint seams that smoothing leaves between bars.
std::string histogram_bars(const pair_statistics& s, const histogram_frame& f) {
  std::string grid;
  for (std::int64_t c = f.step; c <= f.count_top; c += f.step) {
    grid += svg::line(f.left, f.y_of(c), f.left + f.plot_w, f.y_of(c)).closed();
  }
  std::string bars;
  for (std::size_t k = 0; k < s.bins.size(); ++k) {
    if (s.bins[k] == 0) continue;
    const double x0 = std::round(f.x_of_edge(k) * 100) / 100;
    const double x1 = std::round(f.x_of_edge(k + 1) * 100) / 100;
    const double y = f.y_of(s.bins[k]);
    bars += svg::rect(x0, y, x1 - x0, f.base - y)
                .set("fill", bar_colour)
                .holding(svg::tooltip("[" + edge(s, k) + ", " + edge(s, k + 1) +
                                      "): " + std::to_string(s.bins[k])));
  }
  return svg::group("grid").set("stroke", "#e0e0e0").around(grid) +
         svg::group("bars").set("stroke", bar_colour).set("stroke-width", "1").around(bars);
}

// The frame's left and bottom edges, and the counts up the left.
std::string count_axis(const histogram_frame& f) {
  std::string ticks, labels;
  for (std::int64_t c = 0; c <= f.count_top; c += f.step) {
    ticks += svg::line(f.left - 5, f.y_of(c), f.left, f.y_of(c)).closed();
    labels += svg::text(f.left - 8, f.y_of(c) + 4, "end").holding(std::to_string(c));
  }
  const svg::path_data edges =
      svg::path_data().move(f.left, f.top).vertical(f.base).horizontal(f.left + f.plot_w);
  return svg::path(edges.text()).set("fill", "none").set("stroke", "black").closed() +
         svg::group("y-ticks").set("stroke", "black").around(ticks) +
         svg::group("y-labels").around(labels);
}

// The distance axis: ticks on bin edges, and t at the end when it is no
// tick and there is room for it.
std::string distance_axis(const pair_statistics& s, const histogram_frame& f) {
  const std::size_t n = f.n;
  const std::size_t m = tick_bins(n, f.t);
  std::string ticks, labels;
  std::size_t last = 0;
  for (std::size_t k = 0; k <= n; k += m) {
    const double d = f.t * static_cast<double>(k) / static_cast<double>(n);
    ticks += svg::line(f.x_of_edge(k), f.base, f.x_of_edge(k), f.base + 5).closed();
    labels += svg::text(f.x_of_edge(k), f.base + 18, "middle")
                  .holding(k == 0   ? "0"
                           : k == n ? float_text(s.threshold)
                                    : rounded_text(d, 4));
    last = k;
  }
  if (last < n && f.x_of_edge(n) - f.x_of_edge(last) >= 45) {
    ticks += svg::line(f.x_of_edge(n), f.base, f.x_of_edge(n), f.base + 5).closed();
    labels += svg::text(f.x_of_edge(n), f.base + 18, "middle").holding(float_text(s.threshold));
  }
  return svg::group("x-ticks").set("stroke", "black").around(ticks) +
         svg::group("x-labels").around(labels) +
         svg::text(f.left + f.plot_w / 2, histogram_page.height - 12, "middle")
             .holding("stress difference d");
}

// The same axis as the angle between the two stress tensors, along the
// top: round angles, which fall where they fall among the bins. Labels
// crowd towards 180 degrees, so, from the right end on, one that would
// touch the one after it is left out.
std::string angle_axis(const histogram_frame& f) {
  const double degrees = 180 / std::numbers::pi;
  const double most_angle = 2 * std::asin(std::min(1.0, f.t / 2)) * degrees;
  const double angle_step = degree_step(most_angle);
  const svg::path_data edge = svg::path_data().move(f.left, f.top).horizontal(f.left + f.plot_w);
  std::string ticks, labels;
  const auto steps = static_cast<int>(std::floor(most_angle / angle_step * (1 + 1e-9)));
  double label_start = 1e300;
  for (int k = steps; k >= 0; --k) {
    const double angle = k * angle_step;
    const double x = f.x_of(2 * std::sin(angle / degrees / 2));
    ticks += svg::line(x, f.top - 5, x, f.top).closed();
    const std::string label = rounded_text(angle, 6);
    const double half = char_room * (static_cast<double>(label.size()) + 1) / 2;
    if (x + half > label_start - 4) continue;
    labels += svg::text(x, f.top - 9, "middle").holding(label + "&#176;");
    label_start = x - half;
  }
  return svg::path(edge.text()).set("fill", "none").set("stroke", "black").closed() +
         svg::group("angle-ticks").set("stroke", "black").around(ticks) +
         svg::group("angle-labels").around(labels) +
         svg::text(f.left + f.plot_w / 2, f.top - 28, "middle")
             .holding("angle between the stress tensors, &#952; = 2&#183;asin(d/2), in degrees");
}

// "pairs", upright along the left edge, centred on the plot.
std::string count_title(const histogram_frame& f) {
  const std::string middle = svg::number(f.top + f.plot_h / 2);
  return svg::element("text")
      .set("x", "16")
      .set("y", middle)
      .set("text-anchor", "middle")
      .set("transform", "rotate(-90 16 " + middle + ")")
      .holding("pairs");
}

// The title and, below it, the files.
std::string histogram_heading(const pair_statistics& s, std::string_view title) {
  const std::string middle = std::to_string(histogram_page.width / 2);
  return svg::element("text")
             .set("x", middle)
             .set("y", "20")
             .set("text-anchor", "middle")
             .set("font-size", "14")
             .holding("Distances of " + pairs_text(pair_count(s)) +
                      " below t = " + float_text(s.threshold)) +
         svg::element("text")
             .set("x", middle)
             .set("y", "36")
             .set("text-anchor", "middle")
             .set("fill", "#555")
             .holding(svg::escaped(title));
}

}  // namespace

std::string render_distance_svg(const pair_statistics& s, std::string_view title) {
  const histogram_frame frame(s);
  return svg::page_start(svg_opening, histogram_page, title) + histogram_heading(s, title) +
         histogram_bars(s, frame) + count_axis(frame) + distance_axis(s, frame) +
         angle_axis(frame) + count_title(frame) + svg::page_end();
}
