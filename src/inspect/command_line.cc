// zel_inspect's command line: one table of the commands, each with its
// options (their spellings, what their values must be and where they go),
// how its operands are read, how it runs and its section of the help. The
// parse, the help text and the usage errors all come from the table.

#include "inspect/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <variant>

#include "inspect/analysis_commands.h"
#include "inspect/npz_export.h"
#include "inspect/number_text.h"
#include "inspect/text_sink.h"

#ifndef ZEL_VERSION
#error "ZEL_VERSION must be defined by the build"
#endif

namespace {

// Appended to usage errors that concern the command line's shape. Option value errors and operand
// content errors go without it.
const std::string hint = " (try 'zel_inspect --help')";

// The largest grid point and count a 32-bit record holds.
constexpr std::int64_t largest = 2147483647;
// More peaks than this would hide the net under their numbers.
constexpr std::int64_t most_peaks = 999;

// Where an option's value goes; its kind says what the option takes: a
// bool is a flag, without a value; a string a file name, not empty; a
// double a distance above 0; a whole number a count from least to most.
using option_target =
    std::variant<bool inspect_request::*, std::string inspect_request::*, double inspect_request::*,
                 std::int64_t inspect_request::*, int inspect_request::*>;

// least and most matter only for count targets. A rule without long_name has only one spelling.
struct option_rule {
  std::string_view name;  // as the messages name it
  option_target target;
  std::int64_t least = 0, most = largest;  // a count's range
  std::string_view long_name = "";         // another spelling of a short name
};

using operands_rule = bool (*)(const std::vector<std::string>& operands, inspect_request* request,
                               std::string* error);

// help must follow on from the sections before it in the table, since help_text joins them in this
// order.
struct command_rule {
  std::string_view name;
  std::vector<option_rule> options;
  operands_rule operands;  // checks the operands, and the options together
  int (*run)(const inspect_request& request);
  std::string_view help;  // its section of the help, from its synopsis on
};

// If the prefix is longer than the text, substr gives the whole text, which cannot equal the
// longer prefix, so the result is false.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

const std::string pair_files = "a distance file and an index file";
const std::string run_files = "a ZEL file, a distance file and an index file";

// For example, peaks with two operands gives "peaks: expects a ZEL file, a distance file and an
// index file, not 2 operands", followed by the hint. A single operand gets the singular "operand".
bool expect_operands(const std::string& command, const std::vector<std::string>& operands,
                     std::size_t wanted, const std::string& what, std::string* error) {
  if (operands.size() == wanted) return true;
  *error = command + ": expects " + what + ", not " + std::to_string(operands.size()) +
           (operands.size() == 1 ? " operand" : " operands") + hint;
  return false;
}

// The pair's two files from operands[first] on. A distance file named
// .ngibin beside an index file named .ngdbin is a swap, refused before
// the files are read.
bool take_pair(const std::vector<std::string>& operands, std::size_t first,
               inspect_request* request, std::string* error) {
  request->distance_file = operands[first];
  request->index_file = operands[first + 1];
  if (ends_with(request->distance_file, ".ngibin") && ends_with(request->index_file, ".ngdbin")) {
    *error = request->command +
             ": the distance file (.ngdbin) comes first, then the index file (.ngibin)";
    return false;
  }
  return true;
}

// K or A-B, counted from 1. False with the reason.
bool parse_points(const std::string& text, std::int64_t* first, std::int64_t* last,
                  std::string* error) {
  // "7" gives 7 to 7. "2-5" gives 2 to 5. "5-2" passes the parse but gets the range message. "0"
  // or any text parse_count rejects gets the no-grid-point message. On success, 1 <= first <=
  // last.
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

// DISTANCE_FILE INDEX_FILE of check, trim, stats and export.
bool pair_operands(const std::vector<std::string>& operands, inspect_request* request,
                   std::string* error) {
  // The count is checked before take_pair, so operands[0] and operands[1] exist when it reads
  // them.
  return expect_operands(request->command, operands, 2, pair_files, error) &&
         take_pair(operands, 0, request, error);
}

bool show_operands(const std::vector<std::string>& operands, inspect_request* request,
                   std::string* error) {
  // A failed range parse gives its own reason, after the count and order of the pair have passed.
  return expect_operands(request->command, operands, 3,
                         pair_files + ", then a grid point K or a range A-B", error) &&
         take_pair(operands, 0, request, error) &&
         parse_points(operands[2], &request->first, &request->last, error);
}

// ZEL DISTANCE_FILE INDEX_FILE of peaks, clusters and export --points.
bool run_operands(const std::vector<std::string>& operands, inspect_request* request,
                  std::string* error) {
  // The ZEL file goes first, and the pair follows from operands[1].
  if (!expect_operands(request->command, operands, 3, run_files, error)) return false;
  request->zel_file = operands[0];
  return take_pair(operands, 1, request, error);
}

bool export_operands(const std::vector<std::string>& operands, inspect_request* request,
                     std::string* error) {
  // All options are already stored when this runs, so combinations are refused here before the
  // operands are counted. "--tsv with --points" gets its own message even though the operands are
  // right. Plain export and --npz export take the pair alone; --points also takes the ZEL file.
  if (request->tsv && !request->npz_file.empty()) {
    *error = "export: --tsv shapes the text, which --npz writes none of" + hint;
    return false;
  }
  if (!request->points_file.empty() && !request->npz_file.empty()) {
    *error = "export: --points and --npz write different files: give one of them" + hint;
    return false;
  }
  if (request->points_file.empty()) return pair_operands(operands, request, error);
  if (request->tsv) {
    *error = "export: --tsv is for the entries, --points writes a CSV table" + hint;
    return false;
  }
  return run_operands(operands, request, error);
}

// ZEL DISTANCE_FILE INDEX_FILE, then POINT unless --all, and -o FILE.
bool stereonet_operands(const std::vector<std::string>& operands, inspect_request* request,
                        std::string* error) {
  // The checks run in this order: a grid point together with --all, overview marks without --all,
  // --contour with --all, the operand count (3 with --all, else 4), the missing -o, the pair
  // order, and last the grid point K.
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
  if (!expect_operands(request->command, operands, request->all ? 3 : 4,
                       run_files + (request->all ? "" : ", then a grid point or --all"), error)) {
    return false;
  }
  if (request->svg_file.empty()) {
    *error = "stereonet: -o FILE.svg names the picture to write" + hint;
    return false;
  }
  request->zel_file = operands[0];
  if (!take_pair(operands, 1, request, error)) return false;
  if (request->all) return true;
  // K must be a count from 1 to 2147483647. first and last are both set to K so the request names
  // a one-point range.
  if (!parse_count(operands[3], largest, &request->first) || request->first < 1) {
    *error = "stereonet: '" + operands[3] + "' is no grid point: give K, counted from 1";
    return false;
  }
  request->last = request->first;
  return true;
}

// --points wins, then --npz, then the text export. export_operands has already refused --points
// together with --npz.
int run_any_export(const inspect_request& request) {
  if (!request.points_file.empty()) return run_export_points(request);
  return request.npz_file.empty() ? run_export(request) : run_export_npz(request);
}

// The commands in the order of the help.
const std::vector<command_rule>& command_rules() {
  using r = inspect_request;
  // A function-local static, built on the first call and never changed afterwards. So the pointers
  // command_named returns stay valid for the whole run, whatever the order in which
  // namespace-scope objects are initialised.
  static const std::vector<command_rule> rules = {
      {"check",
       {},
       pair_operands,
       run_check,
       R"(  check DISTANCE_FILE INDEX_FILE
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
)"},
      {"trim",
       {},
       pair_operands,
       run_trim,
       R"(  trim DISTANCE_FILE INDEX_FILE
        Cuts an incomplete pair back to the end of grid point K's group in
        both files, so that they hold the whole groups 1..K and nothing
        after: the pair an interrupted run leaves, which every reader takes.
        Prints "trimmed to grid points 1 to K of N: R records per file", or
        one line "nothing to trim: ..." for a complete pair or one that ends
        after a whole group in both already. Checks the whole pair first, as
        check does, and refuses a corrupt pair or files of different runs,
        changing nothing; it writes nothing but the two cuts.
)"},
      {"show",
       {},
       show_operands,
       run_show,
       R"(  show DISTANCE_FILE INDEX_FILE K|A-B
        Lists the neighbours of grid point K, or of the grid points A to B,
        with their distances, nearest first. Finds the first group by the
        counts alone, reading them in large blocks.
)"},
      {"export",
       {{.name = "--tsv", .target = &r::tsv},
        {.name = "--points", .target = &r::points_file},
        {.name = "--npz", .target = &r::npz_file}},
       export_operands,
       run_any_export,
       R"(  export [--tsv] DISTANCE_FILE INDEX_FILE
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
)"},
      {"stats",
       {{.name = "--bins", .target = &r::bins, .least = 1, .most = 1000},
        {.name = "--svg", .target = &r::svg_file}},
       pair_operands,
       run_stats,
       R"(  stats [--bins N] [--svg FILE] DISTANCE_FILE INDEX_FILE
        Shows the number of grid points and pairs, the threshold, the
        neighbours per grid point (min, max, mean, quantiles) and a histogram
        of the pairs' distances over N equal parts of [0, t) (10 by default,
        at most 1000). --svg writes the histogram as an SVG image to FILE,
        with the distances below it and, above it, the same scale as the
        angle between the stress tensors, 2*asin(d/2), in degrees. It
        replaces only a picture that zel_inspect wrote: any other file of
        that name is left as it is, and stats ends with status 1.
)"},
      {"stereonet",
       {{.name = "-o", .target = &r::svg_file, .long_name = "--output"},
        {.name = "--all", .target = &r::all},
        {.name = "--grid", .target = &r::grid},
        {.name = "--contour", .target = &r::contour},
        {.name = "--peaks", .target = &r::peak_count, .least = 1, .most = most_peaks},
        {.name = "--clusters", .target = &r::clusters_file}},
       stereonet_operands,
       run_stereonet,
       R"(  stereonet [--grid] [--contour] -o FILE.svg ZEL DISTANCE_FILE INDEX_FILE K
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
)"},
      {"peaks",
       {{.name = "--scale", .target = &r::scale},
        {.name = "--weights", .target = &r::weights_file},
        {.name = "--top", .target = &r::top, .least = 0},
        {.name = "--csv", .target = &r::csv}},
       run_operands,
       run_peaks,
       R"(  peaks [--scale S] [--weights FILE] [--top N] [--csv] ZEL DISTANCE_FILE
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
)"},
      {"clusters",
       {{.name = "--eps", .target = &r::eps},
        {.name = "--min-samples", .target = &r::min_samples, .least = 1},
        {.name = "--labels", .target = &r::labels_file},
        {.name = "--csv", .target = &r::csv}},
       run_operands,
       run_clusters,
       R"(  clusters [--eps E] [--min-samples M] [--labels FILE.csv] [--csv] ZEL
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
)"},
  };
  return rules;
}

// The help around the commands' sections: what the program is, and what all
// commands share.
constexpr std::string_view help_before_commands =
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
)";
constexpr std::string_view help_after_commands = R"(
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

// The commands' sections come in table order, between the shared text before and after them.
std::string help_text() {
  std::string text(help_before_commands);
  for (const command_rule& command : command_rules()) text += command.help;
  return text + std::string(help_after_commands);
}

// A linear search by exact name. It returns nullptr for an unknown name, which parse_command_line
// turns into an error.
const command_rule* command_named(const std::string& name) {
  for (const command_rule& command : command_rules()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// A bool target marks a flag, which takes no value. Every other kind needs one.
bool takes_value(const option_rule& rule) {
  return !std::holds_alternative<bool inspect_request::*>(rule.target);
}

// How arg spells rule: not at all, alone (its value, if it takes one, is
// the next argument), or with its value joined by "=", as long names take
// it. *spelling is the name as typed.
enum class spelled { no, alone, joined };

// The name is checked before long_name, and *spelling ends up as the one that matched, so messages
// echo what was typed. Only "--" names take a joined value: "--scale=0.25" is joined, "--scalex"
// matches nothing and "-o=x" is not joined. "--scale=" gives an empty value that the store then
// refuses.
spelled spelling_of(const option_rule& rule, std::string_view arg, std::string_view* spelling) {
  for (std::string_view name : {rule.name, rule.long_name}) {
    if (name.empty()) continue;
    *spelling = name;
    if (arg == name) return spelled::alone;
    if (takes_value(rule) && starts_with(name, "--") && starts_with(arg, name) &&
        arg.size() > name.size() && arg[name.size()] == '=') {
      return spelled::joined;
    }
  }
  return spelled::no;
}

// A distance typed for --scale or --eps: a finite decimal number above 0.
bool parse_distance(const std::string& text, double* value) {
  // The whole text must parse. "0.1x" fails at the trailing x, and "inf" or "nan" fail the
  // finiteness test. A tiny value such as 1e-50 passes here, and its rounding to a 32-bit float 0
  // is refused later against the threshold.
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && at == end && std::isfinite(*value) && *value > 0;
}

// The value of rule, checked as its target's kind says. False with the
// reason.
class option_value {
 public:
  // It keeps references only. command, rule and value must outlive it, as the locals of
  // take_option do.
  option_value(const std::string& command, const option_rule& rule, const std::string& value)
      : command_(command), rule_(rule), value_(value) {}

  // A flag's value is empty and ignored. Repeating the flag just sets it again.
  bool store(bool* flag, std::string*) const {
    *flag = true;
    return true;
  }
  bool store(std::string* file, std::string* error) const {
    *file = value_;
    // The empty name is stored before it is refused. This is the only value error that carries the
    // hint.
    return !value_.empty() || refuse(" needs a file name" + hint, error);
  }
  bool store(double* distance, std::string* error) const {
    return parse_distance(value_, distance) ||
           refuse(" takes a distance above 0, not '" + value_ + "'", error);
  }
  bool store(std::int64_t* count, std::string* error) const {
    // most bounds the parse and least is checked after. For example, --top 0 passes least 0,
    // --min-samples 0 fails least 1, and --bins 1001 fails most 1000.
    return (parse_count(value_, rule_.most, count) && *count >= rule_.least) ||
           refuse(" takes a whole number from " + std::to_string(rule_.least) + " to " +
                      std::to_string(rule_.most) + ", not '" + value_ + "'",
                  error);
  }
  // Parsed as 64 bits, then narrowed. No most in the table exceeds 2147483647, so the value fits a
  // 32-bit int unchanged.
  bool store(int* count, std::string* error) const {
    std::int64_t wide = 0;
    if (!store(&wide, error)) return false;
    *count = static_cast<int>(wide);
    return true;
  }

 private:
  // The message uses rule_.name, so a value refused under "--output" is reported as "-o".
  bool refuse(const std::string& why, std::string* error) const {
    *error = command_ + ": " + std::string(rule_.name) + why;
    return false;
  }

  const std::string& command_;
  const option_rule& rule_;
  const std::string& value_;
};

// The option at args[*k], with its value from the next argument when it
// takes one so (*k then moves on to it). False with the reason.
bool take_option(const command_rule& command, const std::vector<std::string>& args, std::size_t* k,
                 inspect_request* request, std::string* error) {
  // The first rule that matches wins. A value is taken from the next argument even when it begins
  // with "-", which lets "--top -1" reach the count check instead of being read as an option.
  const std::string& arg = args[*k];
  for (const option_rule& rule : command.options) {
    std::string_view spelling;
    const spelled how = spelling_of(rule, arg, &spelling);
    if (how == spelled::no) continue;
    std::string value;
    if (how == spelled::joined) {
      value = arg.substr(spelling.size() + 1);
    } else if (takes_value(rule)) {
      // An option that needs a value cannot be the last argument.
      if (*k + 1 == args.size()) {
        *error = request->command + ": " + std::string(spelling) + " needs a value" + hint;
        return false;
      }
      value = args[++*k];
    }
    const option_value typed(request->command, rule, value);
    // std::visit hands the pointer-to-member to the lambda, and the pointee's type picks the store
    // overload.
    return std::visit([&](auto member) { return typed.store(&(request->*member), error); },
                      rule.target);
  }
  *error = request->command + ": unknown option '" + arg + "'" + hint;
  return false;
}

}  // namespace

// Built during static initialisation. It is safe here because command_rules builds its table on
// first use.
const std::string inspect_help_text = help_text();

// One entry per option per command, in table order, with an empty long name where a rule has none.
std::vector<command_option> command_options() {
  std::vector<command_option> options;
  for (const command_rule& command : command_rules()) {
    for (const option_rule& rule : command.options) {
      options.push_back(
          {std::string(command.name), std::string(rule.name), std::string(rule.long_name)});
    }
  }
  return options;
}

// The first pass gives -h or --help priority anywhere before "--", even over an unknown command or
// a bad option. --version counts only as the first argument. Options and operands may be mixed.
// The operands rule runs last, so it sees every option.
bool parse_command_line(const std::vector<std::string>& args, inspect_request* request, bool* done,
                        std::string* text, std::string* error) {
  *done = false;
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
  const command_rule* command = command_named(args[0]);
  if (command == nullptr) {
    *error = (starts_with(args[0], "-") ? "unknown option '" : "unknown command '") + args[0] +
             "'" + hint;
    return false;
  }
  request->command = args[0];
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // A lone "-" and everything after "--" are operands. Any other argument starting with "-" must
    // be an option of this command.
    if (options_end || arg == "-" || !starts_with(arg, "-")) {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (!take_option(*command, args, &k, request, error)) {
      return false;
    }
  }
  return command->operands(operands, request, error);
}

// A parse failure ends with status_usage. Help or version text is written through text_sink, and a
// failed write ends with status_failed. Otherwise the command's run function gives the status.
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
  // The parse succeeded only for a known command name, so command_named cannot return nullptr
  // here.
  return command_named(request.command)->run(request);
}
