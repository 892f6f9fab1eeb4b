// zel_inspect's command line: the help text, the parse of each command's
// options and operands into an inspect_request, and the dispatch.

#include "inspect/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "inspect/analysis_commands.h"
#include "inspect/npz_export.h"
#include "inspect/number_text.h"
#include "inspect/text_sink.h"

#ifndef ZEL_VERSION
#error "ZEL_VERSION must be defined by the build"
#endif

const char* const inspect_help_text =
    R"(Usage: zel_inspect COMMAND [OPTION]... DISTANCE_FILE INDEX_FILE [POINTS]
       zel_inspect stereonet [--grid] [--contour] -o FILE.svg ZEL DISTANCE_FILE
                             INDEX_FILE K
       zel_inspect stereonet [--grid] [--peaks N] [--clusters FILE.csv]
                             -o FILE.svg ZEL DISTANCE_FILE INDEX_FILE --all
       zel_inspect peaks|clusters [OPTION]... ZEL DISTANCE_FILE INDEX_FILE
       zel_inspect export --points FILE.csv ZEL DISTANCE_FILE INDEX_FILE
Inspects the result files of a zel_analyzer run: the distance file (.ngdbin)
and the index file (.ngibin), given in that order.

Commands:
  check DISTANCE_FILE INDEX_FILE
        Verifies every property the two files of a complete run have and
        prints one line: "sound: ...", "incomplete: ..." or "corrupt: grid
        point P: PROPERTY: ...", naming the first property broken, in this
        order: whole records (lengths in 4-byte records), identical headers
        (threshold t, number of grid points NGP), threshold (0 < t <= 2),
        identical counts, count range (0..NGP-1), index range (1..NGP), not
        itself, distance range ([0, t)), distance order (never decreasing),
        tie order (equal distances in increasing index order), distinct
        indices, trailing records (nothing after the last group), equal
        lengths (neither file goes on after it), symmetry (j lists i at d
        exactly when i lists j at d, bit for bit; so the sum of the counts
        is even).
        Symmetry is checked with a 64-bit hash of each pair and its distance,
        summed over both halves of the entries, in memory that does not grow
        with the number of pairs: a symmetric pair always passes, and one that
        is not fails except by a chance of about 1 in 2^64; then a second
        walk names the grid point and the one-sided entry.
        A pair left by a run that ended early, however it ended (the files
        may end anywhere after a whole record, one far ahead of the other),
        and sound as far as it goes is reported as "incomplete: the run ended
        after grid point K of N", K being the last grid point whose group is
        whole in both files: symmetry is checked among grid points 1..K, and
        what the longer file holds beyond the other as far as one file shows
        it (counts, ranges, order, distinct indices).
  trim DISTANCE_FILE INDEX_FILE
        Cuts an incomplete pair back to the end of grid point K's group in
        both files, so that they hold the whole groups 1..K and nothing
        after: the pair an interrupted run leaves, which every reader takes.
        Prints "trimmed to grid points 1 to K of N: R records per file", or
        one line "nothing to trim: ..." for a complete pair or one that ends
        after a whole group in both already. Checks the whole pair first, as
        check does, and refuses a corrupt pair or files of different runs,
        changing nothing; it writes nothing but the two cuts.
  show DISTANCE_FILE INDEX_FILE K|A-B
        Lists the neighbours of grid point K, or of the grid points A to B,
        with their distances, nearest first. Finds the first group by the
        counts alone, reading them in large blocks.
  export [--tsv] DISTANCE_FILE INDEX_FILE
        Writes every neighbour entry as a line "i,j,distance" after the header
        line "i,j,distance", grid point by grid point: each pair appears twice,
        once from each end. --tsv separates the fields by tabs.
  export --npz FILE.npz DISTANCE_FILE INDEX_FILE
        Writes the neighbour lists to FILE.npz as the sparse NGP x NGP
        matrix that scipy.sparse.load_npz reads, in CSR form: row i - 1
        holds grid point i's neighbours in the files' order, with column
        indices from 0 and float32 distances; the distance 0 of identical
        grid points is stored like any other. Like stats --svg, it replaces
        only a file that zel_inspect wrote, and it leaves no file where the
        pair is incomplete or corrupt. A build without minizip cannot
        write .npz files and ends with status 1.
  stats [--bins N] [--svg FILE] DISTANCE_FILE INDEX_FILE
        Shows the number of grid points and pairs, the threshold, the
        neighbours per grid point (min, max, mean, quantiles) and a histogram
        of the pairs' distances over N equal parts of [0, t) (10 by default,
        at most 1000). --svg writes the histogram as an SVG image to FILE,
        with the distances below it and, above it, the same scale as the
        angle between the stress tensors, 2*asin(d/2), in degrees. It
        replaces only a picture that zel_inspect wrote: any other file of
        that name is left as it is, and stats ends with status 1.
  stereonet [--grid] [--contour] -o FILE.svg ZEL DISTANCE_FILE INDEX_FILE K
        Draws grid point K and its neighbours on a lower-hemisphere
        equal-area (Schmidt) net: its sigma-1 axis as a large circle, its
        sigma-3 axis as a large square, the neighbours' axes as small ones
        coloured by their stress difference d (the colour bar also gives
        the angle 2*asin(d/2) in degrees), beside it a histogram of the
        neighbours' phi. Above 5000 neighbours the axes are drawn as
        densities on equal-area cells. ZEL is the ZEL file of the run, read
        as zel_analyzer reads it; its NGP must be the result files'.
        --grid adds the 10-degree net. An axis plunging upwards is drawn at
        its lower-hemisphere end.
        --contour draws Kamb contours of the neighbours' sigma-1 axes (solid,
        vermilion) and sigma-3 axes (dashed, blue) over their axes in grey:
        the axes within a counting cone (an axis and its opposite alike) on
        61 x 61 nodes of the net (up to 241 x 241, closer than the cone is
        wide, for many axes), the cone covering A = 9/(N + 9) of the
        hemisphere for N axes, so that a uniform sample's count E = N*A is
        3 sigma, sigma = sqrt(N*A*(1 - A)); lines at E + 2 sigma, E + 4
        sigma, ... (a coarser round step when that would make more than 7
        lines), as the legend says, with each axis's highest count.
  stereonet [--grid] [--peaks N] [--clusters FILE.csv] -o FILE.svg ZEL
            DISTANCE_FILE INDEX_FILE --all
        Draws the sigma-1 axes of all grid points, each coloured by its
        number of neighbours; above 5000 grid points, equal-area cells
        coloured by the mean number of neighbours of the axes in them.
        --peaks N (1 to 999) numbers the N densest peaks at scale s = t (a
        grid point's density is then 1 + its neighbours) on their sigma-1
        axes, and lists them by rank with both axes as far as the panel
        holds them.
        --clusters FILE.csv colours the axes by the cluster labels of FILE
        (as clusters --labels writes it: "index,label", then "i,label" for
        every grid point in order, -1 for noise), noise in light grey, each
        cluster's mean sigma-1 and sigma-3 as a large circle and square.
        The seven largest clusters take colours that colour-blind readers
        tell apart; any others share one dark grey, as the key says. Above
        5000 grid points each cell takes the label most of its axes carry.
        A bad row, a missing or repeated grid point, or a count that is not
        NGP ends stereonet with status 1, naming the file and the line.
        Like stats --svg, stereonet writes through a temporary file and
        replaces only a picture that zel_inspect wrote.
  peaks [--scale S] [--weights FILE] [--top N] [--csv] ZEL DISTANCE_FILE
        INDEX_FILE
        Lists the peaks of the grid points' densities, densest first: the
        first N (10 unless --top; --top 0 lists all), each with its rank,
        index, density, separation delta, its three axes and phi. A grid
        point's density at scale s (0 < s <= t, s = t unless --scale says
        otherwise) is the number of grid points within s of it, itself
        included: 1 + the number of its neighbours whose stored distance is
        below s. With --weights FILE it is the sum of the weights of the same
        grid points, its own included. A weights file holds one non-negative
        finite number per grid point, in the order of the ZEL file, one per
        line; blank lines and lines starting with # are skipped. Any other
        content, the wrong number of weights, a negative or non-finite
        weight: a message naming the file and the line, status 1, nothing
        written. A grid point is denser than another when its density is
        greater, or equal with a smaller index. A peak at scale s is a grid
        point that is denser than every grid point within s of it. Its
        separation delta is the stored distance to the nearest grid point
        that is denser than it, when one lies within t; otherwise delta is
        unknown (it is at least t), shown as ">= t" with t's value.
        Without --csv a summary line (grid points, scale, peaks found)
        comes first; --csv gives the table with the header line
        "rank,index,density,delta,s1_trend,s1_plunge,s2_trend,s2_plunge,
        s3_trend,s3_plunge,phi" (one line), delta empty when unknown.
  clusters [--eps E] [--min-samples M] [--labels FILE.csv] [--csv] ZEL
        DISTANCE_FILE INDEX_FILE
        Groups the grid points by DBSCAN: a grid point with at least M grid
        points (5 unless --min-samples) whose stored distance to it is at
        most eps (0 < eps <= t, t unless --eps), itself counted, is a core
        point; core points within eps of one another are in one cluster; a
        grid point within eps of a core point but not core itself belongs to
        the lowest-numbered cluster that reaches it; any other is noise
        (label -1). Clusters are numbered from 0 in the order of their
        lowest-index core point; these are the labels of scikit-learn's
        DBSCAN(eps=E, min_samples=M, metric="precomputed") on the sparse
        graph of the same files, each grid point its own neighbour and the
        zero distances of identical grid points kept. Lists
        per cluster, largest first: its label, size and core points, its
        densest member (the most grid points within eps, itself included,
        ties to the smaller index) with its state, the cluster's mean state
        and its spread, and the number of noise points. --csv gives the
        table with the header line "label,size,core,densest,mean_s1_trend,
        mean_s1_plunge,mean_s2_trend,mean_s2_plunge,mean_s3_trend,
        mean_s3_plunge,mean_phi,mean_angle,max_angle" (one line); the mean
        fields are empty where the members' coordinates cancel. --labels
        writes "index,label", then one row per grid point in index order.

  The stress state of a grid point is shown as the sigma-1, sigma-2 and
  sigma-3 axes (trend and plunge in degrees, lower hemisphere: an upward
  axis is shown at its other end, plunge 0-90; a horizontal axis, plunge 0
  as shown, with its trend below 180) and phi. sigma-2 is sigma-3 x
  sigma-1, normalised. The values come from ZEL, the ZEL file of the run,
  read as zel_analyzer reads it; its NGP must be the result files'.
  The mean state of a set of grid points is the mean of their five
  coordinates, scaled back to the unit sphere and turned back into a reduced
  stress tensor, whose eigenvectors give sigma-1, sigma-2, sigma-3
  (largest, middle, smallest eigenvalue) and whose eigenvalues give
  phi = (l2 - l3)/(l1 - l3). Where two eigenvalues are equal (phi 0 or 1)
  only the third axis and phi are determined; the other two axes shown are
  one choice in their plane. The spread of the set is the mean and the
  largest stress difference of its members to the mean state, each also as
  an angle 2*asin(d/2) in degrees (in CSV only the angles).
  The scale and eps are rounded to 32-bit floats and compared with the
  stored 32-bit distances in float, as scikit-learn compares them on the
  same files. Angles and phi have 2 decimals for people and 4 in CSV;
  densities are exact (the shortest text that reads back as the same
  double; weights are summed in a fixed order). A CSV file is replaced only
  when it begins with that command's header line, through a temporary file.

Options:
  -h, --help     show this help and exit
      --version  show the version and exit

Distances are printed in the shortest form that reads back as the same 32-bit
float. show, export and stats check only what they need to walk the files,
and stop where the files seem given in the wrong order; check checks
everything.

Exit status:
  0  done; for check, the pair is sound; for trim, trimmed or nothing to trim
  1  the pair is corrupt (trim: or refused), or a file cannot be read,
     written or cut, or the ZEL file or the weights file is wrong (the file
     and line are named) or has another number of grid points than the pair,
     or an output file is not one that zel_inspect may replace
  2  the command line is wrong, or show or stereonet names a grid point the
     files lack, or a scale or eps lies above the files' threshold t
  3  the pair is incomplete: the run that wrote it ended early (show, export
     and stats write what the whole groups hold first; peaks, clusters and
     export --points write nothing)
)";

namespace {

// More peaks than this would hide the net under their numbers.
constexpr std::int64_t most_peaks = 999;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// K or A-B, counted from 1. False with the reason.
bool parse_points(const std::string& text, std::int64_t* first, std::int64_t* last,
                  std::string* error) {
  constexpr std::int64_t largest = 2147483647;
  const std::size_t dash = text.find('-');
  bool valid = false;
  if (dash == std::string::npos) {
    valid = parse_count(text, largest, first) && *first >= 1;
    *last = *first;
  } else {
    valid = parse_count(text.substr(0, dash), largest, first) &&
            parse_count(text.substr(dash + 1), largest, last) && *first >= 1;
    if (valid && *first > *last) {
      *error = "show: '" + text + "': the range ends before it starts: give A-B with A <= B";
      return false;
    }
  }
  if (!valid) *error = "show: '" + text + "' is no grid point: give K or A-B, counted from 1";
  return valid;
}

// ZEL DISTANCE_FILE INDEX_FILE, then POINT unless --all, and -o FILE.
bool stereonet_operands(const std::vector<std::string>& operands, inspect_request* request,
                        std::string* error) {
  const std::string hint = " (try 'zel_inspect --help')";
  if (request->all && operands.size() == 4) {
    *error = "stereonet: give a grid point or --all, not both" + hint;
    return false;
  }
  if (!request->all && (request->peak_count > 0 || !request->clusters_file.empty())) {
    *error = std::string("stereonet: ") + (request->peak_count > 0 ? "--peaks" : "--clusters") +
             " marks the overview of all grid points: give --all, not a grid point" + hint;
    return false;
  }
  if (request->all && request->contour) {
    *error = "stereonet: --contour draws the neighbours of one grid point K, not --all" + hint;
    return false;
  }
  const std::size_t wanted = request->all ? 3 : 4;
  if (operands.size() != wanted) {
    *error = std::string("stereonet: expects a ZEL file, a distance file and an index file") +
             (request->all ? "" : ", then a grid point or --all") + ", not " +
             std::to_string(operands.size()) + (operands.size() == 1 ? " operand" : " operands") +
             hint;
    return false;
  }
  if (request->svg_file.empty()) {
    *error = "stereonet: -o FILE.svg names the picture to write" + hint;
    return false;
  }
  request->zel_file = operands[0];
  request->distance_file = operands[1];
  request->index_file = operands[2];
  if (ends_with(operands[1], ".ngibin") && ends_with(operands[2], ".ngdbin")) {
    *error = "stereonet: the distance file (.ngdbin) comes first, then the index file (.ngibin)";
    return false;
  }
  if (!request->all) {
    constexpr std::int64_t largest = 2147483647;
    if (!parse_count(operands[3], largest, &request->first) || request->first < 1) {
      *error = "stereonet: '" + operands[3] + "' is no grid point: give K, counted from 1";
      return false;
    }
    request->last = request->first;
  }
  return true;
}

// A distance typed for --scale or --eps: a finite decimal number above 0.
bool parse_distance(const std::string& text, double* value) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && at == end && std::isfinite(*value) && *value > 0;
}

// ZEL DISTANCE_FILE INDEX_FILE of peaks, clusters and export --points.
bool run_operands(const std::vector<std::string>& operands, inspect_request* request,
                  std::string* error) {
  const std::string& command = request->command;
  if (operands.size() != 3) {
    *error = command + ": expects a ZEL file, a distance file and an index file, not " +
             std::to_string(operands.size()) + (operands.size() == 1 ? " operand" : " operands") +
             " (try 'zel_inspect --help')";
    return false;
  }
  request->zel_file = operands[0];
  request->distance_file = operands[1];
  request->index_file = operands[2];
  if (ends_with(operands[1], ".ngibin") && ends_with(operands[2], ".ngdbin")) {
    *error = command + ": the distance file (.ngdbin) comes first, then the index file (.ngibin)";
    return false;
  }
  return true;
}

}  // namespace

bool parse_command_line(const std::vector<std::string>& args, inspect_request* request, bool* done,
                        std::string* text, std::string* error) {
  *done = false;
  const std::string hint = " (try 'zel_inspect --help')";
  if (args.empty()) {
    *error = "no command given" + hint;
    return false;
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      *done = true;
      *text = inspect_help_text;
      return true;
    }
  }
  if (args[0] == "--version") {
    *done = true;
    *text = std::string("zel_inspect ") + ZEL_VERSION + "\n";
    return true;
  }
  const std::string& command = args[0];
  if (command != "check" && command != "trim" && command != "show" && command != "export" &&
      command != "stats" && command != "stereonet" && command != "peaks" && command != "clusters") {
    *error = (starts_with(command, "-") ? "unknown option '" : "unknown command '") + command +
             "'" + hint;
    return false;
  }
  request->command = command;

  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (options_end || arg == "-" || !starts_with(arg, "-")) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    const auto value_of = [&](std::string_view name, std::string* value) {
      if (arg == name) {
        if (k + 1 == args.size()) {
          *error = command + ": " + std::string(name) + " needs a value" + hint;
          return false;
        }
        *value = args[++k];
        return true;
      }
      *value = arg.substr(name.size() + 1);
      return true;
    };
    const auto is = [&](std::string_view name) {
      return arg == name || starts_with(arg, std::string(name) + "=");
    };
    const auto file_of = [&](std::string_view name, std::string* value) {
      if (!value_of(name, value)) return false;
      if (!value->empty()) return true;
      *error = command + ": " + std::string(name) + " needs a file name" + hint;
      return false;
    };
    const auto distance_of = [&](std::string_view name, double* value) {
      std::string typed;
      if (!value_of(name, &typed)) return false;
      if (parse_distance(typed, value)) return true;
      *error =
          command + ": " + std::string(name) + " takes a distance above 0, not '" + typed + "'";
      return false;
    };
    const auto count_of = [&](std::string_view name, std::int64_t least, std::int64_t* value) {
      std::string typed;
      if (!value_of(name, &typed)) return false;
      constexpr std::int64_t largest = 2147483647;
      if (parse_count(typed, largest, value) && *value >= least) return true;
      *error = command + ": " + std::string(name) + " takes a whole number from " +
               std::to_string(least) + " to " + std::to_string(largest) + ", not '" + typed + "'";
      return false;
    };
    if (command == "export" && arg == "--tsv") {
      request->tsv = true;
    } else if (command == "export" && is("--points")) {
      if (!file_of("--points", &request->points_file)) return false;
    } else if (command == "peaks" && is("--scale")) {
      if (!distance_of("--scale", &request->scale)) return false;
    } else if (command == "peaks" && is("--weights")) {
      if (!file_of("--weights", &request->weights_file)) return false;
    } else if (command == "peaks" && is("--top")) {
      if (!count_of("--top", 0, &request->top)) return false;
    } else if ((command == "peaks" || command == "clusters") && arg == "--csv") {
      request->csv = true;
    } else if (command == "clusters" && is("--eps")) {
      if (!distance_of("--eps", &request->eps)) return false;
    } else if (command == "clusters" && is("--min-samples")) {
      if (!count_of("--min-samples", 1, &request->min_samples)) return false;
    } else if (command == "clusters" && is("--labels")) {
      if (!file_of("--labels", &request->labels_file)) return false;
    } else if (command == "export" && is("--npz")) {
      if (!file_of("--npz", &request->npz_file)) return false;
    } else if (command == "stats" && is("--svg")) {
      if (!value_of("--svg", &request->svg_file)) return false;
      if (request->svg_file.empty()) {
        *error = "stats: --svg needs a file name" + hint;
        return false;
      }
    } else if (command == "stereonet" && (arg == "-o" || is("--output"))) {
      if (!value_of(arg == "-o" ? "-o" : "--output", &request->svg_file)) return false;
      if (request->svg_file.empty()) {
        *error = "stereonet: -o needs a file name" + hint;
        return false;
      }
    } else if (command == "stereonet" && arg == "--all") {
      request->all = true;
    } else if (command == "stereonet" && arg == "--grid") {
      request->grid = true;
    } else if (command == "stereonet" && arg == "--contour") {
      request->contour = true;
    } else if (command == "stereonet" && is("--peaks")) {
      std::string value;
      if (!value_of("--peaks", &value)) return false;
      if (!parse_count(value, most_peaks, &request->peak_count) || request->peak_count < 1) {
        *error = "stereonet: --peaks takes a whole number from 1 to " + std::to_string(most_peaks) +
                 ", not '" + value + "'";
        return false;
      }
    } else if (command == "stereonet" && is("--clusters")) {
      if (!value_of("--clusters", &request->clusters_file)) return false;
      if (request->clusters_file.empty()) {
        *error = "stereonet: --clusters needs a file name" + hint;
        return false;
      }
    } else if (command == "stats" && is("--bins")) {
      std::string value;
      if (!value_of("--bins", &value)) return false;
      std::int64_t bins = 0;
      if (!parse_count(value, 1000, &bins) || bins < 1) {
        *error = "stats: --bins takes a whole number from 1 to 1000, not '" + value + "'";
        return false;
      }
      request->bins = static_cast<int>(bins);
    } else {
      *error = command + ": unknown option '" + arg + "'" + hint;
      return false;
    }
  }

  if (command == "stereonet") return stereonet_operands(operands, request, error);
  if (request->tsv && !request->npz_file.empty()) {
    *error = "export: --tsv shapes the text, which --npz writes none of" + hint;
    return false;
  }
  if (!request->points_file.empty() && !request->npz_file.empty()) {
    *error = "export: --points and --npz write different files: give one of them" + hint;
    return false;
  }
  if (command == "export" && !request->points_file.empty()) {
    if (request->tsv) {
      *error = "export: --tsv is for the entries, --points writes a CSV table" + hint;
      return false;
    }
    return run_operands(operands, request, error);
  }
  if (command == "peaks" || command == "clusters") return run_operands(operands, request, error);

  const std::size_t wanted = command == "show" ? 3 : 2;
  if (operands.size() != wanted) {
    *error = command + ": expects a distance file and an index file" +
             (command == "show" ? ", then a grid point K or a range A-B" : "") + ", not " +
             std::to_string(operands.size()) + (operands.size() == 1 ? " operand" : " operands") +
             hint;
    return false;
  }
  request->distance_file = operands[0];
  request->index_file = operands[1];
  if (ends_with(operands[0], ".ngibin") && ends_with(operands[1], ".ngdbin")) {
    *error = command + ": the distance file (.ngdbin) comes first, then the index file (.ngibin)";
    return false;
  }
  if (command == "show" && !parse_points(operands[2], &request->first, &request->last, error)) {
    return false;
  }
  return true;
}

int run_inspector(const std::vector<std::string>& args) {
  inspect_request request;
  bool done = false;
  std::string text;
  std::string error;
  if (!parse_command_line(args, &request, &done, &text, &error)) {
    report_error(error);
    return status_usage;
  }
  if (done) {
    text_sink out;
    out.put(text);
    if (!out.finish(&error)) {
      report_error(error);
      return status_failed;
    }
    return status_ok;
  }
  if (request.command == "check") return run_check(request);
  if (request.command == "trim") return run_trim(request);
  if (request.command == "show") return run_show(request);
  if (request.command == "export") {
    if (!request.points_file.empty()) return run_export_points(request);
    return request.npz_file.empty() ? run_export(request) : run_export_npz(request);
  }
  if (request.command == "peaks") return run_peaks(request);
  if (request.command == "clusters") return run_clusters(request);
  if (request.command == "stereonet") return run_stereonet(request);
  return run_stats(request);
}
