// peaks, clusters and export --points: the cheap checks first (options
// against the pair's threshold, output names, the ZEL and weights files),
// then the walks, then the tables.

#include "inspect/analysis_commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "inspect/dbscan.h"
#include "inspect/number_text.h"
#include "inspect/output_file.h"
#include "inspect/peaks.h"
#include "inspect/result_pair.h"
#include "inspect/stress_state.h"
#include "inspect/text_sink.h"
#include "inspect/weights_file.h"
#include "model/zel_reader.h"

namespace {

// Frees the points on every return path; peaks_pair also frees them early, so on that path
// free_points runs on the same points twice.
struct points_freer {
  grid_points& points;
  ~points_freer() { free_points(points); }
};

// A scale or eps as the walks compare it with the stored distances: the
// typed value rounded to a 32-bit float (0 for t), which must lie in
// (0, t]. False with the complaint.
bool distance_option(const inspect_request& request, std::string_view what, double typed,
                     float threshold, float* value) {
  *value = typed == 0 ? threshold : static_cast<float>(typed);
  // A typed 0 becomes t itself; NaN fails both comparisons and is refused. For example, with t =
  // 0.25 a typed 0.3 gives 0.3 > 0.25 and is refused.
  if (*value > 0 && *value <= threshold) return true;
  report_error(request.command + ": " + std::string(what) + " " + float_text(*value) +
               " is not in (0, t] for the threshold t = " + float_text(threshold) +
               " of the files");
  return false;
}

// Called before any file is read or walked, so a refused output name costs no work; the refusal is
// reported with the command's name in front.
bool may_write_csv(const inspect_request& request, const std::string& name,
                   std::string_view header) {
  std::string refusal;
  if (may_replace_output(name, {std::string(header) + "\n"},
                         "a table written by zel_inspect " + request.command, &refusal)) {
    return true;
  }
  report_error(request.command + ": " + refusal);
  return false;
}

// value with its decimals, never "-0.00": a rounding of zero has no sign.
std::string decimal_text(double value, int decimals) {
  std::string text = fixed_text(value, decimals);
  // Only minus signs, zeros and dots means the rounding is zero: -0.004 with 2 decimals gives
  // "-0.00", which becomes "0.00".
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// An axis as shown with its decimals: a trend that rounds to 360 as 0, and
// an axis whose plunge rounds to 0 with its trend below 180, since both its
// ends then lie on the lower hemisphere and rounding must not pick one by
// the last bits of the computation.
struct shown_axis {
  std::string trend;
  std::string plunge;
};
shown_axis shown(const axis_direction& a, int decimals) {
  // Decisions are made on the value rounded to the shown decimals, not on the raw one.
  const double unit = std::pow(10.0, decimals);
  double trend = a.trend;
  const bool horizontal = std::round(a.plunge * unit) == 0;
  // With 2 decimals, plunge 0.001 and trend 200 are shown as 20.00/0.00, the same horizontal axis
  // from its other end.
  if (horizontal && std::round(trend * unit) / unit >= 180) trend -= 180;
  // Trend 359.996 with 2 decimals rounds to 360.00, so it becomes -0.004, which decimal_text then
  // shows as "0.00".
  if (std::round(trend * unit) / unit >= 360) trend -= 360;
  return {decimal_text(trend, decimals), decimal_text(a.plunge, decimals)};
}

// An axis for people: "trend/plunge".
std::string axis_text(const axis_direction& a) {
  const shown_axis s = shown(a, table_decimals);
  return s.trend + "/" + s.plunge;
}

// The seven CSV fields of a state: trend and plunge of the three axes, phi.
std::string state_fields(const stress_state& s) {
  std::string text;
  // Three axes of two fields each, then phi: seven fields in the order the CSV headers expect.
  for (const axis_direction* a : {&s.s1, &s.s2, &s.s3}) {
    const shown_axis c = shown(*a, csv_decimals);
    text += c.trend + "," + c.plunge + ",";
  }
  return text + decimal_text(s.phi, csv_decimals);
}

using table = std::vector<std::vector<std::string>>;

// Rows of cells, every column right-aligned, two spaces apart.
std::string aligned(const table& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; widths grows to the longest row, and each column takes its widest
    // cell.
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += "  ";
      // A cell narrower than its column gets leading blanks: "10" under "rank" becomes "  10".
      text += std::string(widths[c] - row[c].size(), ' ') + row[c];
    }
    text += "\n";
  }
  return text;
}

std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular: "0 peaks", "1 peak".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

int print(text_sink& out) {
  std::string error;
  // The text reaches standard output only when finish succeeds; otherwise the error is reported
  // and the command fails.
  if (out.finish(&error)) return status_ok;
  report_error(error);
  return status_failed;
}

std::string peaks_table(const result_pair& pair, float scale, const std::vector<peak>& peaks,
                        std::size_t shown, const std::vector<zel_values>& values) {
  std::string text = counted(pair.ngp, "grid point", "grid points") + ", scale " +
                     float_text(scale) + " (threshold " + float_text(pair.threshold) +
                     "): " + counted(static_cast<std::int64_t>(peaks.size()), "peak", "peaks");
  if (shown < peaks.size()) text += ", the first " + std::to_string(shown) + " listed";
  text += "\n";
  // With nothing to list, only the summary line is printed, without a header row.
  if (shown == 0) return text;
  table rows = {{"rank", "index", "density", "delta", "sigma-1", "sigma-2", "sigma-3", "phi"}};
  for (std::size_t k = 0; k < shown; ++k) {
    const peak& p = peaks[k];
    // Peak indices count from 1, values from 0.
    const stress_state s = state_of_values(values[static_cast<std::size_t>(p.index - 1)]);
    rows.push_back({std::to_string(k + 1), std::to_string(p.index), double_text(p.density),
                    p.delta_known ? float_text(p.delta) : ">= " + float_text(pair.threshold),
                    axis_text(s.s1), axis_text(s.s2), axis_text(s.s3),
                    decimal_text(s.phi, table_decimals)});
  }
  return text + aligned(rows);
}

std::string peaks_csv(const std::vector<peak>& peaks, std::size_t shown,
                      const std::vector<zel_values>& values) {
  std::string text = std::string(peaks_csv_header) + "\n";
  for (std::size_t k = 0; k < shown; ++k) {
    const peak& p = peaks[k];
    text += std::to_string(k + 1) + "," + std::to_string(p.index) + "," + double_text(p.density) +
            "," + (p.delta_known ? float_text(p.delta) : "") + "," +
            state_fields(state_of_values(values[static_cast<std::size_t>(p.index - 1)])) + "\n";
  }
  return text;
}

// One cluster as the table shows it.
struct cluster_row {
  std::int32_t label = 0;
  std::int64_t size = 0;
  std::int64_t core = 0;
  std::int32_t densest = 0;  // its index, from 1
  std::int32_t densest_within = 0;
  bool has_mean = false;
  state_summary mean;
};

std::vector<cluster_row> cluster_rows(const dbscan_result& r, const grid_points& points) {
  // One row per label from 0 to clusters - 1; negative labels, the noise, belong to no row.
  std::vector<cluster_row> rows(static_cast<std::size_t>(r.clusters));
  std::vector<std::vector<std::int32_t>> members(rows.size());
  for (std::size_t k = 0; k < r.labels.size(); ++k) {
    if (r.labels[k] < 0) continue;
    const auto c = static_cast<std::size_t>(r.labels[k]);
    cluster_row& row = rows[c];
    ++row.size;
    row.core += r.core[k];
    // The densest member: the most grid points within eps, ties to the
    // smaller index (the first met).
    if (row.densest == 0 || r.within[k] > row.densest_within) {
      row.densest = static_cast<std::int32_t>(k + 1);
      row.densest_within = r.within[k];
    }
    members[c].push_back(static_cast<std::int32_t>(k));
  }
  for (std::size_t c = 0; c < rows.size(); ++c) {
    rows[c].label = static_cast<std::int32_t>(c);
    rows[c].has_mean = mean_state(points, members[c], &rows[c].mean);
    // A cluster's member list is released as soon as its mean is computed.
    members[c] = {};
  }
  // Largest first; the stable sort keeps clusters of equal size in label order, and each row
  // carries its label because its position no longer gives it.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const cluster_row& a, const cluster_row& b) { return a.size > b.size; });
  return rows;
}

std::string spread_text(double d) {
  return fixed_text(d, csv_decimals) + " (" + fixed_text(difference_angle(d), table_decimals) +
         " degrees)";
}

std::string state_line(const stress_state& s) {
  return "sigma-1 " + axis_text(s.s1) + "  sigma-2 " + axis_text(s.s2) + "  sigma-3 " +
         axis_text(s.s3) + "  phi " + decimal_text(s.phi, table_decimals);
}

std::string clusters_text(const result_pair& pair, float eps, std::int64_t min_samples,
                          const std::vector<cluster_row>& rows, std::int64_t noise,
                          const std::vector<zel_values>& values) {
  std::string text = counted(pair.ngp, "grid point", "grid points") + ", eps " + float_text(eps) +
                     ", min samples " + std::to_string(min_samples) + ": " +
                     counted(static_cast<std::int64_t>(rows.size()), "cluster", "clusters") + ", " +
                     counted(noise, "noise point", "noise points") + "\n";
  for (const cluster_row& row : rows) {
    text += "cluster " + std::to_string(row.label) + ": " +
            counted(row.size, "grid point", "grid points") + ", " +
            counted(row.core, "core point", "core points") + "\n";
    text += "  densest: grid point " + std::to_string(row.densest) + ", " +
            std::to_string(row.densest_within) + " within eps: " +
            state_line(state_of_values(values[static_cast<std::size_t>(row.densest - 1)])) + "\n";
    // Without a mean there is no spread line either.
    if (!row.has_mean) {
      text += "  mean:    none (the members' coordinates cancel)\n";
      continue;
    }
    text += "  mean:    " + state_line(row.mean.state) + "\n";
    text += "  spread:  mean " + spread_text(row.mean.mean_difference) + ", max " +
            spread_text(row.mean.max_difference) + "\n";
  }
  return text;
}

std::string clusters_csv(const std::vector<cluster_row>& rows) {
  std::string text = std::string(clusters_csv_header) + "\n";
  for (const cluster_row& row : rows) {
    text += std::to_string(row.label) + "," + std::to_string(row.size) + "," +
            std::to_string(row.core) + "," + std::to_string(row.densest) + ",";
    if (row.has_mean) {
      text += state_fields(row.mean.state) + "," +
              fixed_text(difference_angle(row.mean.mean_difference), csv_decimals) + "," +
              fixed_text(difference_angle(row.mean.max_difference), csv_decimals);
    } else {
      // Eight commas leave empty the nine fields a mean fills: seven state fields and two spreads.
      text += ",,,,,,,,";
    }
    text += "\n";
  }
  return text;
}

bool write_labels(const std::string& name, const std::vector<std::int32_t>& labels,
                  std::string* error) {
  output_file file(name);
  if (!file.open(error)) return false;
  file.put(std::string(labels_csv_header) + "\n");
  // Room for two numbers, a comma and a line end; put_integer returns the position just past the
  // digits it wrote.
  char line[2 * number_text_room + 2];
  for (std::size_t k = 0; k < labels.size(); ++k) {
    char* at = put_integer(line, static_cast<std::int64_t>(k + 1));
    *at++ = ',';
    at = put_integer(at, labels[k]);
    *at++ = '\n';
    file.put(std::string_view(line, static_cast<std::size_t>(at - line)));
  }
  // Nothing counts as written until commit succeeds.
  return file.commit(error);
}

bool write_points(const std::string& name, const grid_points& points,
                  const std::vector<zel_values>& values, const std::vector<std::int32_t>& counts,
                  std::string* error) {
  output_file file(name);
  if (!file.open(error)) return false;
  file.put(std::string(points_csv_header) + "\n");
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::string line = std::to_string(k + 1) + "," + state_fields(state_of_values(values[k]));
    // One field per coordinate of the grid point, after the state's seven.
    for (float x : points.data[k].x) line += "," + float_text(x);
    line += "," + std::to_string(counts[k]) + "\n";
    file.put(line);
  }
  return file.commit(error);
}

int peaks_pair(const inspect_request& request, result_pair& pair) {
  pair_finding finding;
  peak_settings settings;
  // The scale is checked before anything is read, so a bad option costs no file reads.
  if (!distance_option(request, "the scale", request.scale, pair.threshold, &settings.scale)) {
    return status_usage;
  }
  grid_points points;
  points_freer freer{points};
  std::vector<zel_values> values;
  if (!read_run_states(request, pair, &points, &values)) return status_failed;
  // The freer still runs when the function returns.
  free_points(points);  // peaks shows the states of the ZEL lines only
  std::vector<double> weights;
  if (!request.weights_file.empty()) {
    std::string error;
    // The weights file must match the pair's grid point count.
    if (!read_weights(request.weights_file, pair.ngp, &weights, &error)) {
      report_error("peaks: " + error);
      return status_failed;
    }
    settings.weights = &weights;
  }

  std::vector<peak> peaks;
  if (!find_peaks(pair, settings, &peaks, &finding)) return walk_failure(request, finding);
  // A top of 0 lists every peak; otherwise the list is cut to at most top rows.
  const std::size_t shown = request.top == 0
                                ? peaks.size()
                                : std::min(peaks.size(), static_cast<std::size_t>(request.top));
  text_sink out;
  out.put(request.csv ? peaks_csv(peaks, shown, values)
                      : peaks_table(pair, settings.scale, peaks, shown, values));
  return print(out);
}

int clusters_pair(const inspect_request& request, result_pair& pair) {
  pair_finding finding;
  dbscan_settings settings;
  if (!distance_option(request, "eps", request.eps, pair.threshold, &settings.eps)) {
    return status_usage;
  }
  settings.min_samples = static_cast<std::int32_t>(request.min_samples);
  // The labels file name is checked before the walk, so a refusal does not come after a long
  // search.
  if (!request.labels_file.empty() &&
      !may_write_csv(request, request.labels_file, labels_csv_header)) {
    return status_failed;
  }
  grid_points points;
  points_freer freer{points};
  std::vector<zel_values> values;
  if (!read_run_states(request, pair, &points, &values)) return status_failed;

  dbscan_result result;
  if (!find_clusters(pair, settings, &result, &finding)) return walk_failure(request, finding);
  const std::vector<cluster_row> rows = cluster_rows(result, points);
  // The labels are written before the table is printed, so a failed write ends the command with no
  // table printed.
  if (!request.labels_file.empty()) {
    std::string error;
    if (!write_labels(request.labels_file, result.labels, &error)) {
      report_error("clusters: " + error);
      return status_failed;
    }
  }
  // Noise points carry the label -1.
  const auto noise = std::count(result.labels.begin(), result.labels.end(), -1);
  text_sink out;
  out.put(request.csv
              ? clusters_csv(rows)
              : clusters_text(pair, settings.eps, request.min_samples, rows, noise, values));
  return print(out);
}

int export_points_pair(const inspect_request& request, result_pair& pair) {
  if (!may_write_csv(request, request.points_file, points_csv_header)) return status_failed;
  grid_points points;
  points_freer freer{points};
  std::vector<zel_values> values;
  if (!read_run_states(request, pair, &points, &values)) return status_failed;

  // The counts alone: the walk skips each group's neighbours.
  std::vector<std::int32_t> counts;
  counts.reserve(values.size());
  group_walk walk(pair);
  while (walk.next_group()) counts.push_back(walk.count());
  // The loop also stops when the walk fails, so its end state is checked before anything is
  // written.
  if (walk.end().state != pair_state::sound) return walk_failure(request, walk.end());
  std::string error;
  if (!write_points(request.points_file, points, values, counts, &error)) {
    report_error("export: " + error);
    return status_failed;
  }
  return status_ok;
}

}  // namespace

int run_peaks(const inspect_request& request) { return on_open_pair(request, peaks_pair); }

int run_clusters(const inspect_request& request) { return on_open_pair(request, clusters_pair); }

int run_export_points(const inspect_request& request) {
  return on_open_pair(request, export_points_pair);
}
