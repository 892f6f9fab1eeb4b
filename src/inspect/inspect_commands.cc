// check, trim, show, export, stats and stereonet over one pair, and how a
// walk that cannot go on ends a command.

#include "inspect/inspect_commands.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string_view>
#include <vector>

#include "inspect/label_file.h"
#include "inspect/number_text.h"
#include "inspect/output_file.h"
#include "inspect/overview.h"
#include "inspect/pair_check.h"
#include "inspect/pair_statistics.h"
#include "inspect/pair_trim.h"
#include "inspect/peaks.h"
#include "inspect/result_pair.h"
#include "inspect/stereonet.h"
#include "inspect/stress_state.h"
#include "inspect/text_sink.h"
#include "model/zel_reader.h"
#include "platform/platform.h"

namespace {

// Output first, then what ended the walk.
int finish(const inspect_request& request, text_sink& out, const pair_finding& end) {
  std::string error;
  // When the output cannot be written, that error is reported and the command fails, even after a
  // sound walk; the walk's end decides the status only once all output is out, so a partial
  // listing is printed before the reason it stopped.
  if (!out.finish(&error)) {
    report_error(error);
    return status_failed;
  }
  // Any end but sound, incomplete included, goes through walk_failure, which reports it and picks
  // the status.
  if (end.state != pair_state::sound) return walk_failure(request, end);
  return status_ok;
}

std::string neighbours_text(std::int64_t n) {
  // For example 0 gives "no neighbours", 1 gives "1 neighbour" and 7 gives "7 neighbours".
  if (n == 0) return "no neighbours";
  return std::to_string(n) + (n == 1 ? " neighbour" : " neighbours");
}

// Each cluster's members (indices from 0), in the clusters' order, and
// the axes of their mean state.
void add_cluster_means(const grid_points& points, const std::vector<std::int32_t>& labels,
                       std::vector<overview_cluster>* clusters) {
  // rank maps each cluster's label to its place in *clusters, so members line up with the clusters
  // however the labels are numbered.
  std::map<std::int32_t, std::size_t> rank;
  for (std::size_t r = 0; r < clusters->size(); ++r) rank[(*clusters)[r].label] = r;
  std::vector<std::vector<std::int32_t>> members(clusters->size());
  for (std::size_t k = 0; k < labels.size(); ++k) {
    // Noise is left out; k counts from 0, so grid point k + 1 goes in as k.
    if (labels[k] != noise_label) members[rank[labels[k]]].push_back(static_cast<std::int32_t>(k));
  }
  for (std::size_t r = 0; r < clusters->size(); ++r) {
    state_summary summary;
    overview_cluster& c = (*clusters)[r];
    // Where mean_state gives no mean, s1 and s3 are left as they were and mean_known says they are
    // not to be drawn.
    c.mean_known = mean_state(points, members[r], &summary);
    if (c.mean_known) {
      c.s1 = summary.state.s1;
      c.s3 = summary.state.s3;
    }
  }
}

}  // namespace

int walk_failure(const inspect_request& request, const pair_finding& finding) {
  // An unreadable pair is reported by its detail alone, without the command's name or describe.
  if (finding.state == pair_state::unreadable) {
    report_error(finding.detail);
    return status_failed;
  }
  report_error(request.command + ": " + describe(finding));
  // Only an incomplete pair gets its own status and the trim hint; corrupt and every other state
  // fail plainly.
  if (finding.state != pair_state::incomplete) return status_failed;
  // A pair that a killed run left may have one file far ahead of the
  // other; the user needs to know that it can still be made whole.
  report_error("hint: 'zel_inspect trim " + request.distance_file + " " + request.index_file +
               "' cuts both files back to the groups whole in both, a pair that every reader "
               "takes");
  return status_incomplete;
}

int on_open_pair(const inspect_request& request,
                 int (*command)(const inspect_request& request, result_pair& pair)) {
  result_pair pair;
  pair_finding finding;
  // A pair that fails to open is reported as a walk's end would be, so open and walk failures give
  // the same messages and statuses.
  if (!open_pair(request.distance_file, request.index_file, &pair, &finding)) {
    return walk_failure(request, finding);
  }
  pair_closer closer{pair};
  return command(request, pair);
}

bool read_run_states(const inspect_request& request, const result_pair& pair, grid_points* points,
                     std::vector<zel_values>* values) {
  std::int32_t ngp = 0;
  // The grid points and values come from the ZEL file, checked below against the pair before any
  // caller indexes values by a grid point from the pair.
  const zel_failure failed = read_zel_file(request.zel_file, &ngp, points, values);
  if (failed.failed) {
    // The line number is added only when positive.
    report_error(request.command + ": cannot read ZEL file " + request.zel_file + ": " +
                 failed.message +
                 (failed.line_number > 0 ? " " + std::to_string(failed.line_number) : ""));
    return false;
  }
  // values[j - 1] and the labels are indexed by the pair's grid points, so a ZEL file of another
  // size would put other points' states beside these neighbours.
  if (ngp != pair.ngp) {
    report_error(request.command + ": ZEL file " + request.zel_file + " has " +
                 std::to_string(ngp) + " grid points, the result files " +
                 std::to_string(pair.ngp) + ": they are not of one run");
    return false;
  }
  return true;
}

std::string svg_temporary_name(const std::string& name) { return output_temporary_name(name); }

bool may_replace_svg(const std::string& name, std::string* error) {
  // The two openings and the description go to may_replace_output along with the name.
  return may_replace_output(name, {svg_opening, stereonet_svg_opening},
                            "an SVG picture written by zel_inspect", error);
}

bool write_svg(const std::string& name, std::string_view svg, std::string* error) {
  return write_output(name, svg, error);
}

int run_check(const inspect_request& request) {
  pair_summary summary;
  // Unlike the other commands, check does its own walk over the two names and gives a finding and
  // a summary rather than opening a pair first.
  const pair_finding finding = check_pair(request.distance_file, request.index_file, &summary);
  if (finding.state == pair_state::unreadable) return walk_failure(request, finding);
  std::string verdict = describe(finding);
  if (finding.state == pair_state::sound) {
    verdict += ": " + std::to_string(summary.ngp) +
               (summary.ngp == 1 ? " grid point, " : " grid points, ") +
               pairs_text(summary.entries / 2) + ", threshold " + float_text(summary.threshold);
  }
  text_sink out;
  out.put(verdict + "\n");
  std::string error;
  if (!out.finish(&error)) {
    report_error(error);
    return status_failed;
  }
  // The verdict is printed first; the status then follows the finding, with no trim hint here,
  // unlike walk_failure.
  switch (finding.state) {
    case pair_state::sound:
      return status_ok;
    case pair_state::incomplete:
      return status_incomplete;
    default:
      return status_failed;
  }
}

int run_trim(const inspect_request& request) {
  const trim_outcome done = trim_pair(request.distance_file, request.index_file);
  // A failed or refused trim goes to the error stream only; any other outcome's text is printed as
  // output.
  if (done.result == trim_result::failed || done.result == trim_result::refused) {
    report_error("trim: " + done.text);
    return status_failed;
  }
  text_sink out;
  out.put(done.text + "\n");
  std::string error;
  if (!out.finish(&error)) {
    report_error(error);
    return status_failed;
  }
  return status_ok;
}

namespace {

int show_pair(const inspect_request& request, result_pair& pair) {
  // Range checked before any walk; the message names last when it is beyond NGP, else first: with
  // NGP 8, first 3 and last 10 it names 10.
  if (request.first < 1 || request.last > pair.ngp) {
    report_error("show: " +
                 (pair.ngp < 1
                      ? std::string("the files hold no grid points")
                      : "grid point " +
                            std::to_string(request.last > pair.ngp ? request.last : request.first) +
                            " is not in 1.." + std::to_string(pair.ngp)));
    return status_usage;
  }
  // Columns fit the widest grid point number but are never narrower than 5: NGP 123456 gives width
  // 6.
  const std::size_t width = std::max<std::size_t>(5, std::to_string(pair.ngp).size());
  text_sink out;
  group_walk walk(pair);
  bool more = walk.seek_group(static_cast<std::int32_t>(request.first));
  while (more) {
    // A group is shown whole or not at all.
    std::string block = walk.point() > request.first ? "\n" : "";
    block +=
        "grid point " + std::to_string(walk.point()) + ": " + neighbours_text(walk.count()) + "\n";
    if (walk.count() > 0) block += std::string(width - 3, ' ') + "index  distance\n";
    std::int32_t j = 0;
    std::uint32_t bits = 0;
    while (walk.next_neighbour(&j, &bits)) {
      const std::string index = std::to_string(j);
      // Indices are right-aligned in width + 2 columns, so with width 5 index "12" gets 5 spaces;
      // min keeps an index wider than width from wrapping the size_t count round.
      block += std::string(2 + width - std::min(width, index.size()), ' ') + index + "  " +
               float_text(std::bit_cast<float>(bits)) + "\n";
    }
    // A group cut short is dropped whole, and the walk's end is reported after the whole groups
    // before it.
    if (walk.stopped()) break;
    out.put(block);
    // The walk stops at last without reading the group after it.
    more = walk.point() < request.last && walk.next_group();
  }
  pair_finding end;
  // The walk's end is taken only when it stopped; otherwise end stays as made, and finish then
  // returns on it.
  if (walk.stopped()) end = walk.end();
  return finish(request, out, end);
}

int export_pair(const inspect_request& request, result_pair& pair) {
  const char separator = request.tsv ? '\t' : ',';
  text_sink out;
  out.put(request.tsv ? "i\tj\tdistance\n" : "i,j,distance\n");
  group_walk walk(pair);
  // Room for three numbers of up to number_text_room characters each, two separators and the
  // newline.
  char line[3 * number_text_room + 4];
  while (walk.next_group()) {
    std::int32_t j = 0;
    std::uint32_t bits = 0;
    // Every entry of every group is written as it comes, both directions of a pair included, and
    // the lines of a group cut short are written before finish reports the end.
    while (walk.next_neighbour(&j, &bits)) {
      char* at = put_integer(line, walk.point());
      *at++ = separator;
      at = put_integer(at, j);
      *at++ = separator;
      at = put_float(at, std::bit_cast<float>(bits));
      *at++ = '\n';
      out.put(std::string_view(line, static_cast<std::size_t>(at - line)));
    }
  }
  return finish(request, out, walk.end());
}

int stats_pair(const inspect_request& request, result_pair& pair) {
  // Refused before the walk, which can take long on large files.
  std::string refusal;
  // An SVG refusal comes before the walk, so a long walk is not wasted on a picture that cannot be
  // written.
  if (!request.svg_file.empty() && !may_replace_svg(request.svg_file, &refusal)) {
    report_error("stats: " + refusal);
    return status_failed;
  }
  pair_statistics stats;
  stats.ngp = pair.ngp;
  stats.threshold = pair.threshold;
  stats.bins.assign(static_cast<std::size_t>(request.bins), 0);
  group_walk walk(pair);
  // Bins are held per group and added only when the group ended whole, so the histogram and counts
  // cover whole groups alone.
  std::vector<int> group_bins;  // the current group's pairs, taken once it is whole
  while (walk.next_group()) {
    group_bins.clear();
    std::int32_t j = 0;
    std::uint32_t bits = 0;
    while (walk.next_neighbour(&j, &bits)) {
      // Each pair once: from its smaller grid point.
      if (j > walk.point()) {
        group_bins.push_back(bin_of(std::bit_cast<float>(bits), pair.threshold, request.bins));
      }
    }
    if (walk.stopped()) break;
    ++stats.groups;
    // Groups are tallied by their number of neighbours.
    ++stats.counts[walk.count()];
    for (int k : group_bins) ++stats.bins[static_cast<std::size_t>(k)];
  }
  const pair_finding end = walk.end();
  // An incomplete pair still gives its statistics and picture of the whole groups; finish then
  // reports it after the output, with the trim hint.
  if (end.state == pair_state::corrupt || end.state == pair_state::unreadable) {
    return walk_failure(request, end);
  }

  if (!request.svg_file.empty()) {
    std::string error;
    if (!write_svg(request.svg_file,
                   render_distance_svg(stats, request.distance_file + ", " + request.index_file),
                   &error)) {
      report_error("stats: " + error);
      return status_failed;
    }
  }
  text_sink out;
  out.put(render_statistics(stats));
  return finish(request, out, end);
}

int stereonet_pair(const inspect_request& request, result_pair& pair) {
  // With all set no single grid point is checked.
  if (!request.all && (request.first < 1 || request.first > pair.ngp)) {
    report_error("stereonet: " + (pair.ngp < 1 ? std::string("the files hold no grid points")
                                               : "grid point " + std::to_string(request.first) +
                                                     " is not in 1.." + std::to_string(pair.ngp)));
    return status_usage;
  }
  std::string refusal;
  if (!may_replace_svg(request.svg_file, &refusal)) {
    report_error("stereonet: " + refusal);
    return status_failed;
  }
  // The program's own reader, so that the grid points are numbered as the
  // run that wrote the files numbered them.
  grid_points points;
  std::vector<zel_values> values;
  if (!read_run_states(request, pair, &points, &values)) return status_failed;
  // The five coordinates only for the clusters' means.
  if (request.clusters_file.empty()) free_points(points);
  std::vector<std::int32_t> labels;
  std::string error;
  if (!request.clusters_file.empty() &&
      !read_label_file(request.clusters_file, pair.ngp, &labels, &error)) {
    report_error("stereonet: " + error);
    return status_failed;
  }
  const std::string files =
      request.zel_file + ", " + request.distance_file + ", " + request.index_file;
  std::string svg;
  group_walk walk(pair);
  if (request.all) {
    overview_picture picture;
    picture.threshold = pair.threshold;
    picture.values = &values;
    picture.grid = request.grid;
    picture.files = files;
    picture.counts.reserve(values.size());
    // The counts alone: the walk skips each group's neighbours.
    while (walk.next_group()) picture.counts.push_back(walk.count());
    // The overview needs every count, so even an incomplete pair stops it here, before any peaks
    // or picture.
    if (walk.end().state != pair_state::sound) return walk_failure(request, walk.end());
    if (request.peak_count > 0) {
      // At s = t a grid point's density is 1 + its neighbours: the colour
      // the overview already shows.
      std::vector<peak> peaks;
      pair_finding finding;
      // Peaks are found at s equal to the threshold, and the first peak_count of them as
      // find_peaks orders them are shown.
      if (!find_peaks(pair, {pair.threshold, nullptr}, &peaks, &finding)) {
        return walk_failure(request, finding);
      }
      const std::size_t shown =
          std::min(peaks.size(), static_cast<std::size_t>(request.peak_count));
      // Fewer are shown when fewer peaks were found than asked for.
      for (std::size_t r = 0; r < shown; ++r)
        picture.peaks.push_back({peaks[r].index, peaks[r].density});
    }
    if (!request.clusters_file.empty()) {
      picture.labels = &labels;
      picture.labels_file = request.clusters_file;
      picture.clusters = clusters_of(labels);
      add_cluster_means(points, labels, &picture.clusters);
    }
    svg = render_overview(picture);
  } else {
    stereonet_picture picture;
    picture.point = static_cast<std::int32_t>(request.first);
    picture.values = values[static_cast<std::size_t>(request.first - 1)];
    picture.threshold = pair.threshold;
    picture.grid = request.grid;
    picture.contour = request.contour;
    picture.files = files;
    // When seek_group fails the neighbour list stays empty; whether the walk stopped tells a
    // failure from a point with no group to show.
    if (walk.seek_group(picture.point)) {
      // A count is bounded by what the files hold, not by what they claim.
      picture.neighbours.reserve(
          static_cast<std::size_t>(std::min<std::int64_t>(walk.count(), pair.common_records)));
      std::int32_t j = 0;
      std::uint32_t bits = 0;
      while (walk.next_neighbour(&j, &bits)) {
        picture.neighbours.push_back(
            {values[static_cast<std::size_t>(j - 1)], std::bit_cast<float>(bits)});
      }
    }
    if (walk.stopped()) return walk_failure(request, walk.end());
    svg = render_stereonet(picture);
  }
  // The picture is written only once the walks ended soundly, so a failed walk writes no SVG.
  if (!write_svg(request.svg_file, svg, &error)) {
    report_error("stereonet: " + error);
    return status_failed;
  }
  return status_ok;
}

}  // namespace

// Each of these commands runs on a pair opened and closed by on_open_pair.
int run_show(const inspect_request& request) { return on_open_pair(request, show_pair); }

int run_export(const inspect_request& request) { return on_open_pair(request, export_pair); }

int run_stats(const inspect_request& request) { return on_open_pair(request, stats_pair); }

int run_stereonet(const inspect_request& request) { return on_open_pair(request, stereonet_pair); }
