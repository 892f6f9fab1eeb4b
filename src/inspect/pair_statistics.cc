// stats: the text of the figures and the histogram picture.

#include "inspect/pair_statistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "inspect/number_text.h"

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

std::string svg_document_start(std::string_view opening, int width, int height,
                               std::string_view title) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  std::string out(opening);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<title>" + xml_escaped(title) + "</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"white\"/>\n";
  return out;
}

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string pairs_text(std::int64_t n) { return std::to_string(n) + (n == 1 ? " pair" : " pairs"); }

namespace {

// The picture's room for one character of its 12-pixel labels: wide enough
// for the digits of the common sans-serif faces, so that a label measured
// by it fits wherever the viewer draws it.
constexpr double char_room = 0.65 * svg_font_size;

// 1, 2 or 5 times a power of ten: the smallest of these not below raw.
double round_step(double raw) {
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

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

// The step of the count axis: 1, 2 or 5 times a power of ten, at most five
// steps up to the fullest bin.
std::int64_t count_step(std::int64_t most) {
  for (std::int64_t power = 1;; power *= 10) {
    for (std::int64_t m : {1, 2, 5}) {
      if (most <= 5 * m * power) return m * power;
    }
  }
}

// The step of the angle axis in degrees: about seven steps, 1, 2 or 5 times
// a power of ten, or above 10 degrees a divisor of 90 as angles are read.
double degree_step(double most) {
  const double raw = most / 7;
  if (raw <= 10) return round_step(raw);
  for (double step : {15.0, 30.0, 45.0}) {
    if (step >= raw) return step;
  }
  return 90;
}

std::string at(double v) { return fixed_text(v, 2); }

std::string text_element(double x, double y, const char* anchor, const std::string& text) {
  return "<text x=\"" + at(x) + "\" y=\"" + at(y) + "\" text-anchor=\"" + anchor + "\">" + text +
         "</text>\n";
}

std::string line_element(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + at(x1) + "\" y1=\"" + at(y1) + "\" x2=\"" + at(x2) + "\" y2=\"" + at(y2) +
         "\"/>\n";
}

}  // namespace

std::string render_distance_svg(const pair_statistics& s, std::string_view title) {
  const std::size_t n = std::max<std::size_t>(s.bins.size(), 1);
  const std::int64_t most = s.bins.empty() ? 0 : *std::max_element(s.bins.begin(), s.bins.end());
  const double t = s.threshold;

  // The count axis runs to a whole step at or above the fullest bin; its
  // widest label, the top one, sets the left margin.
  const std::int64_t step = count_step(most);
  const std::int64_t count_top = std::max<std::int64_t>(step, (most + step - 1) / step * step);
  const double label_room = char_room * static_cast<double>(std::to_string(count_top).size());
  constexpr double width = 640, height = 380;
  constexpr double top = 90, bottom = 50, right = 24;
  const double left = svg_count_title_right + 6 + label_room + 8;
  const double plot_w = width - left - right;
  const double plot_h = height - top - bottom;
  const double base = top + plot_h;
  const auto x_of = [&](double d) { return left + plot_w * d / t; };
  const auto x_of_edge = [&](std::size_t k) {
    return left + plot_w * static_cast<double>(k) / static_cast<double>(n);
  };
  const auto y_of = [&](std::int64_t count) {
    return base - plot_h * static_cast<double>(count) / static_cast<double>(count_top);
  };

  std::string out = svg_document_start(svg_opening, 640, 380, title);
  out += "<text x=\"320\" y=\"20\" text-anchor=\"middle\" font-size=\"14\">Distances of " +
         pairs_text(pair_count(s)) + " below t = " + float_text(s.threshold) + "</text>\n";
  out += "<text x=\"320\" y=\"36\" text-anchor=\"middle\" fill=\"#555\">" + xml_escaped(title) +
         "</text>\n";

  // Grid lines behind the bars, then the bars side by side. At many bins a
  // bar is less than a pixel wide, and an outline of another colour would
  // hide it: the outline, half a pixel each side, is the bar's own colour
  // and only closes the faint seams that smoothing leaves between bars.
  std::string y_ticks = "<g class=\"y-ticks\" stroke=\"black\">\n";
  std::string y_labels = "<g class=\"y-labels\">\n";
  out += "<g class=\"grid\" stroke=\"#e0e0e0\">\n";
  for (std::int64_t c = step; c <= count_top; c += step) {
    out += line_element(left, y_of(c), left + plot_w, y_of(c));
  }
  out += "</g>\n<g class=\"bars\" stroke=\"#4a78a8\" stroke-width=\"1\">\n";
  for (std::int64_t c = 0; c <= count_top; c += step) {
    y_ticks += line_element(left - 5, y_of(c), left, y_of(c));
    y_labels += text_element(left - 8, y_of(c) + 4, "end", std::to_string(c));
  }
  for (std::size_t k = 0; k < s.bins.size(); ++k) {
    if (s.bins[k] == 0) continue;
    const double x0 = std::round(x_of_edge(k) * 100) / 100;
    const double x1 = std::round(x_of_edge(k + 1) * 100) / 100;
    const double y = y_of(s.bins[k]);
    out += "<rect x=\"" + at(x0) + "\" y=\"" + at(y) + "\" width=\"" + at(x1 - x0) +
           "\" height=\"" + at(base - y) + "\" fill=\"#4a78a8\"><title>[" + edge(s, k) + ", " +
           edge(s, k + 1) + "): " + std::to_string(s.bins[k]) + "</title></rect>\n";
  }
  out += "</g>\n";
  out += "<path d=\"M" + at(left) + " " + at(top) + "V" + at(base) + "H" + at(left + plot_w) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  out += y_ticks + "</g>\n" + y_labels + "</g>\n";

  // The distance axis: ticks on bin edges, and t at the end when it is
  // no tick and there is room for it.
  const std::size_t m = tick_bins(n, t);
  std::string x_ticks = "<g class=\"x-ticks\" stroke=\"black\">\n";
  std::string x_labels = "<g class=\"x-labels\">\n";
  std::size_t last = 0;
  for (std::size_t k = 0; k <= n; k += m) {
    const double d = t * static_cast<double>(k) / static_cast<double>(n);
    x_ticks += line_element(x_of_edge(k), base, x_of_edge(k), base + 5);
    x_labels += text_element(x_of_edge(k), base + 18, "middle",
                             k == 0   ? "0"
                             : k == n ? float_text(s.threshold)
                                      : rounded_text(d, 4));
    last = k;
  }
  if (last < n && x_of_edge(n) - x_of_edge(last) >= 45) {
    x_ticks += line_element(x_of_edge(n), base, x_of_edge(n), base + 5);
    x_labels += text_element(x_of_edge(n), base + 18, "middle", float_text(s.threshold));
  }
  out += x_ticks + "</g>\n" + x_labels + "</g>\n";
  out += text_element(left + plot_w / 2, height - 12, "middle", "stress difference d");

  // The same axis as the angle between the two stress tensors, along the
  // top: round angles, which fall where they fall among the bins. Labels
  // crowd towards 180 degrees, so, from the right end on, one that would
  // touch the one after it is left out.
  const double degrees = 180 / std::numbers::pi;
  const double most_angle = 2 * std::asin(std::min(1.0, t / 2)) * degrees;
  const double angle_step = degree_step(most_angle);
  out += "<path d=\"M" + at(left) + " " + at(top) + "H" + at(left + plot_w) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  std::string angle_ticks = "<g class=\"angle-ticks\" stroke=\"black\">\n";
  std::string angle_labels = "<g class=\"angle-labels\">\n";
  const auto steps = static_cast<int>(std::floor(most_angle / angle_step * (1 + 1e-9)));
  double label_start = 1e300;
  for (int k = steps; k >= 0; --k) {
    const double angle = k * angle_step;
    const double x = x_of(2 * std::sin(angle / degrees / 2));
    angle_ticks += line_element(x, top - 5, x, top);
    const std::string label = rounded_text(angle, 6);
    const double half = char_room * (static_cast<double>(label.size()) + 1) / 2;
    if (x + half > label_start - 4) continue;
    angle_labels += text_element(x, top - 9, "middle", label + "&#176;");
    label_start = x - half;
  }
  out += angle_ticks + "</g>\n" + angle_labels + "</g>\n";
  out += text_element(left + plot_w / 2, top - 28, "middle",
                      "angle between the stress tensors, &#952; = 2&#183;asin(d/2), in degrees");

  out += "<text x=\"16\" y=\"" + at(top + plot_h / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " + at(top + plot_h / 2) +
         ")\">pairs</text>\n";
  out += "</svg>\n";
  return out;
}
