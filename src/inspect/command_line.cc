#include "inspect/command_line.h"

#include <string_view>

#include "inspect/number_text.h"
#include "inspect/text_sink.h"

#ifndef ZEL_VERSION
#error "ZEL_VERSION must be defined by the build"
#endif

const char* const inspect_help_text =
    R"(Usage: zel_inspect COMMAND [OPTION]... DISTANCE_FILE INDEX_FILE [POINTS]
       zel_inspect stereonet [--grid] -o FILE.svg ZEL DISTANCE_FILE INDEX_FILE
                             K|--all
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
  stats [--bins N] [--svg FILE] DISTANCE_FILE INDEX_FILE
        Shows the number of grid points and pairs, the threshold, the
        neighbours per grid point (min, max, mean, quantiles) and a histogram
        of the pairs' distances over N equal parts of [0, t) (10 by default,
        at most 1000). --svg writes the histogram as an SVG image to FILE,
        with the distances below it and, above it, the same scale as the
        angle between the stress tensors, 2*asin(d/2), in degrees. It
        replaces only a picture that zel_inspect wrote: any other file of
        that name is left as it is, and stats ends with status 1.
  stereonet [--grid] -o FILE.svg ZEL DISTANCE_FILE INDEX_FILE K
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
  stereonet [--grid] -o FILE.svg ZEL DISTANCE_FILE INDEX_FILE --all
        Draws the sigma-1 axes of all grid points, each coloured by its
        number of neighbours; above 5000 grid points, equal-area cells
        coloured by the mean number of neighbours of the axes in them.
        Like stats --svg, stereonet writes through a temporary file and
        replaces only a picture that zel_inspect wrote.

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
     written or cut
  2  the command line is wrong, or show or stereonet names a grid point the
     files lack
  3  the pair is incomplete: the run that wrote it ended early (show, export
     and stats write what the whole groups hold first)
)";

namespace {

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
      command != "stats" && command != "stereonet") {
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
    if (command == "export" && arg == "--tsv") {
      request->tsv = true;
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
  if (request.command == "export") return run_export(request);
  if (request.command == "stereonet") return run_stereonet(request);
  return run_stats(request);
}
