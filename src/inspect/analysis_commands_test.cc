/*
 * Runs zel_inspect's peaks, clusters and export --points through run_inspector with the arguments
 * a user would type. The pairs and ZEL files are written into the fixture's directory, and the
 * tests compare the stdout and stderr bytes held by platform::fake() and the files left behind.
 * The peaks and clusters tests use the graphs of test_graphs.h with ZEL states whose axes are
 * worked out by hand, so each printed axis can be checked against a known value. The refusal test
 * walks a table of bad inputs. For each one it checks the status, the exact message, an empty
 * stdout, an untouched ZEL file, and that no output or temporary file was created.
 */
#include "inspect/analysis_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "inspect/command_line.h"
#include "inspect/output_file.h"
#include "inspect/test_graphs.h"

namespace {

// Three states whose axes are worked out by hand:
//   a  sigma-1 45/30, sigma-3 225/60: sigma-2 = sigma-3 x sigma-1 is
//      (0.7071, -0.7071, 0), horizontal at 135
//   b  sigma-1 vertical, sigma-3 north: sigma-2 horizontal east-west, shown
//      at 90 (a horizontal axis with its trend below 180)
//   c  sigma-1 at 100/-20 points upwards, shown at 280/20; sigma-3 10/0;
//      sigma-2 = (0.3368, -0.0594, -0.9397), 100/70
constexpr const char* state_a = "45 30 225 60 0.5\n";
// State b's sigma-2 is horizontal, so it shows the rule that a horizontal axis is printed with its
// trend below 180: 90 rather than 270.
constexpr const char* state_b = "0 90 0 0 0.25\n";
// State c's sigma-1 plunges upwards, so it is printed at its lower-hemisphere end, 280/20 instead
// of 100/-20.
constexpr const char* state_c = "100 -20 10 0 0.75\n";

// The states of six_points() (test_graphs.h), whose peaks at s = 0.25 are
// 1 (density 3, delta unknown), 4 (2, 0.3) and 6 (1, 0.4).
std::string six_zel() {
  // The first line is the number of grid points, then one state per grid point in index order:
  // grid point 1 is a, 2 to 5 are b and 6 is c. So peak 4 shows state b and peak 6 shows state c.
  return std::string("6\n") + state_a + state_b + state_b + state_b + state_b + state_c;
}

// The states of eight_points() (test_graphs.h), whose labels at eps 0.25
// and M = 4 are 0 0 0 -1 0 1 1 1, the cores 3 and 6, each within 0.25 of
// 4 grid points.
std::string eight_zel() {
  // Every grid point gets state a, so each cluster's densest member and mean state both print as
  // state a, and every spread is 0.
  std::string text = "8\n";
  for (int k = 0; k < 8; ++k) text += state_a;
  return text;
}

// Uses InspectFiles for its path, write, write_pair, contents, distance_name and index_name.
class AnalysisCommands : public InspectFiles {
 protected:
  int run(const std::vector<std::string>& args) {
    // Resetting first means out() and err() hold only this run's bytes when a test runs the
    // inspector several times.
    reset_test_state();
    return run_inspector(args);
  }
  // command, then options, then the ZEL file and the pair.
  std::vector<std::string> args(const std::string& command,
                                const std::vector<std::string>& options = {}) const {
    std::vector<std::string> a = {command};
    a.insert(a.end(), options.begin(), options.end());
    // The ZEL file comes first, then the distance file, then the index file, which is the order
    // run_operands takes them in.
    a.insert(a.end(), {zel(), distance_name(), index_name()});
    return a;
  }
  std::string zel() const { return path("run.zel"); }
  const std::string& out() const { return platform::fake().stdout_bytes; }
  const std::string& err() const { return platform::fake().stderr_bytes; }
};

}  // namespace

TEST_F(AnalysisCommands, PeaksForPeopleAndAsCsv) {
  write_pair(six_points());
  write(zel(), six_zel());
  // Scale 0.25 is half the threshold 0.5. Grid point 1 is the densest, and no denser grid point
  // lies within t of it, so its delta is unknown and printed as ">= 0.5".
  ASSERT_EQ(status_ok, run(args("peaks", {"--scale", "0.25"}))) << err();
  EXPECT_EQ(
      "6 grid points, scale 0.25 (threshold 0.5): 3 peaks\n"
      "rank  index  density   delta       sigma-1       sigma-2       sigma-3   phi\n"
      "   1      1        3  >= 0.5   45.00/30.00   135.00/0.00  225.00/60.00  0.50\n"
      "   2      4        2     0.3    0.00/90.00    90.00/0.00     0.00/0.00  0.25\n"
      "   3      6        1     0.4  280.00/20.00  100.00/70.00    10.00/0.00  0.75\n",
      out());
  EXPECT_EQ("", err());

  // This checks the joined spelling "--scale=0.25" and the cut to the first two peaks. In CSV the
  // unknown delta of peak 1 is an empty field, and angles and phi have 4 decimals.
  ASSERT_EQ(status_ok, run(args("peaks", {"--scale=0.25", "--csv", "--top", "2"}))) << err();
  EXPECT_EQ(std::string(peaks_csv_header) +
                "\n"
                "1,1,3,,45.0000,30.0000,135.0000,0.0000,225.0000,60.0000,0.5000\n"
                "2,4,2,0.3,0.0000,90.0000,90.0000,0.0000,0.0000,0.0000,0.2500\n",
            out());

  // At s = t the one peak is 3; --top 0 lists all, and says nothing of a
  // part.
  ASSERT_EQ(status_ok, run(args("peaks", {"--top", "0"}))) << err();
  // Without --scale the scale is t = 0.5, and a single peak gives "1 peak". find returning 0 means
  // the summary line starts the output.
  EXPECT_EQ(0u, out().find("6 grid points, scale 0.5 (threshold 0.5): 1 peak\n"));
  ASSERT_EQ(status_ok, run(args("peaks", {"--top", "1", "--scale", "0.05"}))) << err();
  // At scale 0.05 all six grid points are peaks. --top 1 lists only the first, and the summary
  // says so.
  EXPECT_EQ(0u, out().find("6 grid points, scale 0.05 (threshold 0.5): 6 peaks, the first 1 "
                           "listed\nrank"));
}

TEST_F(AnalysisCommands, PeaksWithWeights) {
  write_pair(six_points());
  write(zel(), six_zel());
  // The comment line is skipped. The six weights go to grid points 1 to 6 in order. Grid point 4
  // had density 2 (itself and one neighbour within 0.25); it now has 1 + 5 = 6, so that neighbour
  // is grid point 5. Grid point 4 becomes the densest, and grid point 6 counts only its own 0.5.
  write(path("w.txt"), "# one per grid point\n1\n1\n1\n1\n5\n0.5\n");
  ASSERT_EQ(status_ok, run(args("peaks", {"--scale", "0.25", "--weights", path("w.txt"), "--csv"})))
      << err();
  EXPECT_EQ(std::string(peaks_csv_header) +
                "\n"
                "1,4,6,,0.0000,90.0000,90.0000,0.0000,0.0000,0.0000,0.2500\n"
                "2,1,3,,45.0000,30.0000,135.0000,0.0000,225.0000,60.0000,0.5000\n"
                "3,6,0.5,0.4,280.0000,20.0000,100.0000,70.0000,10.0000,0.0000,0.7500\n",
            out());
}

TEST_F(AnalysisCommands, ClustersForPeopleAsCsvAndTheirLabels) {
  write_pair(eight_points());
  write(zel(), eight_zel());
  const std::string labels = path("labels.csv");
  ASSERT_EQ(status_ok,
            run(args("clusters", {"--eps", "0.25", "--min-samples", "4", "--labels", labels})))
      << err();
  // The people's form of state a, which is the densest member's state and the mean of every
  // cluster here.
  const std::string a = "sigma-1 45.00/30.00  sigma-2 135.00/0.00  sigma-3 225.00/60.00  phi 0.50";
  EXPECT_EQ(
      "8 grid points, eps 0.25, min samples 4: 2 clusters, 1 noise point\n"
      "cluster 0: 4 grid points, 1 core point\n"
      "  densest: grid point 3, 4 within eps: " +
          a +
          "\n"
          "  mean:    " +
          a +
          "\n"
          "  spread:  mean 0.0000 (0.00 degrees), max 0.0000 (0.00 degrees)\n"
          "cluster 1: 3 grid points, 1 core point\n"
          "  densest: grid point 6, 4 within eps: " +
          a +
          "\n"
          "  mean:    " +
          a +
          "\n"
          "  spread:  mean 0.0000 (0.00 degrees), max 0.0000 (0.00 degrees)\n",
      out());
  // The labels file has one row per grid point, indexed from 1. Grid point 4 is noise, with label
  // -1.
  EXPECT_EQ("index,label\n1,0\n2,0\n3,0\n4,-1\n5,0\n6,1\n7,1\n8,1\n", contents(labels));

  // The labels file is the inspector's own now: it may be replaced.
  ASSERT_EQ(
      status_ok,
      run(args("clusters", {"--eps", "0.3", "--min-samples", "4", "--csv", "--labels", labels})))
      << err();
  EXPECT_EQ(std::string(clusters_csv_header) +
                "\n"
                "0,8,3,3,45.0000,30.0000,135.0000,0.0000,225.0000,60.0000,0.5000,0.0000,0.0000\n",
            out());
  EXPECT_EQ("index,label\n1,0\n2,0\n3,0\n4,0\n5,0\n6,0\n7,0\n8,0\n", contents(labels));
  // The replacement goes through a temporary file, and none may be left behind after it.
  EXPECT_FALSE(std::filesystem::exists(output_temporary_name(labels)));
}

// Largest first: at M = 1 every grid point is core, and 4 is a cluster of
// its own, numbered 1 but listed after cluster 0 of the other seven. Its
// members' spread is measured about their mean.
TEST_F(AnalysisCommands, ClustersAreListedLargestFirst) {
  write_pair(eight_points());
  std::string text = "8\n";
  // Only grid point 4 gets state c, so the one-member cluster shows state c as both its densest
  // member and its mean, with spread 0.
  for (int k = 1; k <= 8; ++k) text += k == 4 ? state_c : state_a;
  write(zel(), text);
  ASSERT_EQ(status_ok, run(args("clusters", {"--eps", "0.25", "--min-samples", "1", "--csv"})))
      << err();
  EXPECT_EQ(std::string(clusters_csv_header) +
                "\n"
                "0,7,7,3,45.0000,30.0000,135.0000,0.0000,225.0000,60.0000,0.5000,0.0000,0.0000\n"
                "1,1,1,4,280.0000,20.0000,100.0000,70.0000,10.0000,0.0000,0.7500,0.0000,0.0000\n",
            out());
}

TEST_F(AnalysisCommands, ExportPointsWritesStatesCoordinatesAndCounts) {
  write_pair(six_points());
  write(zel(), six_zel());
  const std::string points = path("points.csv");
  // export --points writes its table to the named file, so nothing is expected on stdout.
  ASSERT_EQ(status_ok, run({"export", "--points", points, zel(), distance_name(), index_name()}))
      << err();
  EXPECT_EQ("", out());
  const std::string csv = contents(points);
  ASSERT_EQ(0u, csv.find(std::string(points_csv_header) + "\n"));
  // Grid point 4: state b, 3 neighbours; its coordinates, each read back,
  // are the grid point's floats.
  const std::size_t at = csv.find("\n4,");
  ASSERT_NE(std::string::npos, at);
  // Takes grid point 4's row, from just after the line end before it up to its own line end.
  const std::string row = csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
  // Index 4, state b's axes with 4 decimals, phi 0.25, then the five coordinates, which are not
  // checked here.
  EXPECT_EQ(0u, row.find("4,0.0000,90.0000,90.0000,0.0000,0.0000,0.0000,0.2500,"));
  // The last field is the neighbour count, 3 for grid point 4.
  EXPECT_EQ(",3", row.substr(row.size() - 2));
  // Seven line ends: the header and one row for each of the six grid points.
  EXPECT_EQ(7, std::count(csv.begin(), csv.end(), '\n'));
  // Every line has 14 fields and so 13 commas. Taking away the header's 13 leaves 13 for each of
  // the 6 rows.
  EXPECT_EQ(6 * 13, std::count(csv.begin(), csv.end(), ',') - 13);
}

TEST_F(AnalysisCommands, RefusalsHaveAMessageAStatusAndWriteNothing) {
  const std::string hint = " (try 'zel_inspect --help')\n";
  const std::string labels = path("labels.csv");
  const std::string points = path("points.csv");
  const std::string weights = path("w.txt");
  const pair_bytes whole = six_points();
  // The message of the first case shows this pair ending after grid point 2 of 6.
  const pair_bytes cut = cut_pair(whole, 9, 9);
  pair_bytes other_run = whole;
  // Rewrites the index file's record 1 to 0.25. The expected message names thresholds 0.5 and
  // 0.25, so this makes the two files look like the output of different runs.
  set_record(other_run.indices, 1, bits_of(0.25f));
  const std::string foreign = "my notes\n";
  // Two scale cases are refused only after parsing. 0.50000006 is above t only once rounded to a
  // 32-bit float, and 1e-50 passes the parse as a double above 0 but rounds to the float 0.
  const struct {
    const char* name;
    pair_bytes pair;
    std::string zel_text;
    std::string weights_text;
    std::vector<std::string> args;
    int status;
    std::string message;  // after "zel_inspect: "; a prefix where it ends in "..."
  } cases[] = {
      {"an incomplete pair", cut, six_zel(), "", args("peaks"), status_incomplete,
       "peaks: incomplete: the run ended after grid point 2 of 6 (grid point 3's group is cut off "
       "after 0 of 3 neighbours)\n"},
      {"clusters of an incomplete pair", cut, six_zel(), "", args("clusters", {"--labels", labels}),
       status_incomplete, "clusters: incomplete: the run ended after grid point 2 of 6..."},
      {"points of an incomplete pair",
       cut,
       six_zel(),
       "",
       {"export", "--points", points, zel(), distance_name(), index_name()},
       status_incomplete,
       "export: incomplete: the run ended after grid point 2 of 6..."},
      {"files of different runs", other_run, six_zel(), "", args("clusters"), status_failed,
       "clusters: corrupt: identical headers: the files come from different runs: thresholds 0.5 "
       "and 0.25\n"},
      {"a ZEL file of another run", whole, eight_zel(), "", args("peaks"), status_failed,
       "peaks: ZEL file " + zel() +
           " has 8 grid points, the result files 6: they are not of one "
           "run\n"},
      {"a ZEL file that fails to read", whole, "6\n1 2 x 4 0.5\n", "", args("clusters"),
       status_failed,
       "clusters: cannot read ZEL file " + zel() +
           ": Invalid data at the line "
           "number 2\n"},
      {"eps above t", whole, six_zel(), "", args("clusters", {"--eps", "0.75"}), status_usage,
       "clusters: eps 0.75 is not in (0, t] for the threshold t = 0.5 of the files\n"},
      {"a scale just above t as a float", whole, six_zel(), "",
       args("peaks", {"--scale", "0.50000006"}), status_usage,
       "peaks: the scale 0.50000006 is not in (0, t] for the threshold t = 0.5 of the files\n"},
      {"a scale that rounds to 0", whole, six_zel(), "", args("peaks", {"--scale", "1e-50"}),
       status_usage,
       "peaks: the scale 0 is not in (0, t] for the threshold t = 0.5 of the files\n"},
      {"a scale of 0", whole, six_zel(), "", args("peaks", {"--scale", "0"}), status_usage,
       "peaks: --scale takes a distance above 0, not '0'\n"},
      {"eps not a number", whole, six_zel(), "", args("clusters", {"--eps", "0.1x"}), status_usage,
       "clusters: --eps takes a distance above 0, not '0.1x'\n"},
      {"min_samples 0", whole, six_zel(), "", args("clusters", {"--min-samples", "0"}),
       status_usage,
       "clusters: --min-samples takes a whole number from 1 to 2147483647, not '0'\n"},
      {"--top not a count", whole, six_zel(), "", args("peaks", {"--top", "-1"}), status_usage,
       "peaks: --top takes a whole number from 0 to 2147483647, not '-1'\n"},
      {"a bad weights file", whole, six_zel(), "1\n2\nx\n", args("peaks", {"--weights", weights}),
       status_failed, "peaks: " + weights + " line 3: 'x' is not a number\n"},
      {"too few weights", whole, six_zel(), "1\n", args("peaks", {"--weights", weights}),
       status_failed,
       "peaks: " + weights + " holds 1 weight, not one for each of the 6 grid points\n"},
      {"a labels file that is not the inspector's", whole, six_zel(), "",
       args("clusters", {"--labels", zel()}), status_failed,
       "clusters: will not replace " + zel() +
           ": it is not a table written by zel_inspect "
           "clusters\n"},
      {"a points file that is not the inspector's",
       whole,
       six_zel(),
       "",
       {"export", "--points", zel(), zel(), distance_name(), index_name()},
       status_failed,
       "export: will not replace " + zel() + ": it is not a table written by zel_inspect export\n"},
      {"the files the wrong way round",
       whole,
       six_zel(),
       "",
       {"clusters", zel(), index_name(), distance_name()},
       status_usage,
       "clusters: the distance file (.ngdbin) comes first, then the index file (.ngibin)\n"},
      {"no ZEL file",
       whole,
       six_zel(),
       "",
       {"peaks", distance_name(), index_name()},
       status_usage,
       "peaks: expects a ZEL file, a distance file and an index file, not 2 operands" + hint},
      {"--tsv with --points",
       whole,
       six_zel(),
       "",
       {"export", "--tsv", "--points", points, zel(), distance_name(), index_name()},
       status_usage,
       "export: --tsv is for the entries, --points writes a CSV table" + hint},
      {"an option of another command", whole, six_zel(), "", args("peaks", {"--eps", "0.1"}),
       status_usage, "peaks: unknown option '--eps'" + hint},
  };
  // Every case rewrites the pair, the ZEL file and the weights file, so no case runs on files left
  // by the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_pair(c.pair);
    write(zel(), c.zel_text);
    write(weights, c.weights_text);
    EXPECT_EQ(c.status, run(c.args));
    const std::string want = "zel_inspect: " + c.message;
    // A message ending in "..." is matched as a prefix. An incomplete pair's message is matched at
    // the start because the hint line follows it. Any other message must be all of stderr.
    if (want.ends_with("...")) {
      EXPECT_EQ(0u, err().find(want.substr(0, want.size() - 3))) << err();
    } else if (c.status == status_incomplete) {
      EXPECT_EQ(0u, err().find(want)) << err();
    } else {
      EXPECT_EQ(want, err());
    }
    // An incomplete pair's message is followed by the hint at trim.
    EXPECT_EQ(c.status == status_incomplete ? 2 : 1, std::count(err().begin(), err().end(), '\n'));
    EXPECT_EQ("", out());
    // The ZEL file stays as written, including in the cases that name it as the output file.
    EXPECT_EQ(c.zel_text, contents(zel()));
    for (const std::string& name : {labels, points}) {
      EXPECT_FALSE(std::filesystem::exists(name));
      EXPECT_FALSE(std::filesystem::exists(output_temporary_name(name)));
    }
  }

  // A labels file that is not the inspector's stays as it was, and the
  // refusal comes before the walks.
  write_pair(whole);
  write(zel(), six_zel());
  write(labels, foreign);
  EXPECT_EQ(status_failed, run(args("clusters", {"--labels", labels})));
  EXPECT_EQ(foreign, contents(labels));
}
