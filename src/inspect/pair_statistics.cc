#include "inspect/pair_statistics.h"

#include <algorithm>
#include <cmath>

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

std::string coordinate(double v) { return fixed_text(v, 1); }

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

std::string render_distance_svg(const pair_statistics& s, std::string_view title) {
  constexpr double width = 640, height = 360;
  constexpr double left = 70, right = 20, top = 50, bottom = 50;
  const double plot_w = width - left - right;
  const double plot_h = height - top - bottom;
  const double base = top + plot_h;
  const std::size_t n = std::max<std::size_t>(s.bins.size(), 1);
  const std::int64_t most = s.bins.empty() ? 0 : *std::max_element(s.bins.begin(), s.bins.end());

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"360\" "
      "viewBox=\"0 0 640 360\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<title>" + xml_escaped(title) + "</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"640\" height=\"360\" fill=\"white\"/>\n";
  out += "<text x=\"320\" y=\"24\" text-anchor=\"middle\" font-size=\"14\">Distances of " +
         std::to_string(pair_count(s)) + " pairs below t = " + float_text(s.threshold) +
         "</text>\n";
  out += "<text x=\"320\" y=\"40\" text-anchor=\"middle\" fill=\"#555\">" + xml_escaped(title) +
         "</text>\n";
  for (std::size_t k = 0; k < s.bins.size(); ++k) {
    if (s.bins[k] == 0) continue;
    const double h = plot_h * static_cast<double>(s.bins[k]) / static_cast<double>(most);
    const double x = left + plot_w * static_cast<double>(k) / static_cast<double>(n);
    out += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(base - h) + "\" width=\"" +
           coordinate(plot_w / static_cast<double>(n)) + "\" height=\"" + coordinate(h) +
           "\" fill=\"#4a78a8\" stroke=\"white\"><title>[" + edge(s, k) + ", " + edge(s, k + 1) +
           "): " + std::to_string(s.bins[k]) + "</title></rect>\n";
  }
  out += "<path d=\"M" + coordinate(left) + " " + coordinate(top) + "V" + coordinate(base) + "H" +
         coordinate(left + plot_w) + "\" fill=\"none\" stroke=\"black\"/>\n";
  for (int q = 0; q <= 4; ++q) {
    const double x = left + plot_w * q / 4.0;
    const std::string label = q == 0 ? "0"
                              : q == 4
                                  ? float_text(s.threshold)
                                  : rounded_text(static_cast<double>(s.threshold) * q / 4.0, 4);
    out += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(base + 18) +
           "\" text-anchor=\"middle\">" + label + "</text>\n";
  }
  out += "<text x=\"" + coordinate(left + plot_w / 2) + "\" y=\"" + coordinate(height - 10) +
         "\" text-anchor=\"middle\">stress difference</text>\n";
  out += "<text x=\"" + coordinate(left - 8) + "\" y=\"" + coordinate(base) +
         "\" text-anchor=\"end\">0</text>\n";
  out += "<text x=\"" + coordinate(left - 8) + "\" y=\"" + coordinate(top + 4) +
         "\" text-anchor=\"end\">" + std::to_string(most) + "</text>\n";
  out += "<text x=\"16\" y=\"" + coordinate(top + plot_h / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " + coordinate(top + plot_h / 2) +
         ")\">pairs</text>\n";
  out += "</svg>\n";
  return out;
}
