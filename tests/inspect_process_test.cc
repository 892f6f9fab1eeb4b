// Linux only: fork and pipes; a Windows build runs only the unit tests.
// The inspector as a user starts it: its exit status, its standard output
// and error, and the files it leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect/test_pair_bytes.h"
#include "process_folder.h"
#include "process_runner.h"

namespace {

// The fixture's files run.ngdbin and run.ngibin sit in the test's own folder, and each test
// rewrites them with write_pair before a command reads them.
class CommandLine : public ProcessFolder {
 protected:
  std::string distance_name() const { return path("run.ngdbin"); }
  std::string index_name() const { return path("run.ngibin"); }
  void write_pair(const pair_bytes& p) const {
    write_file_bytes(distance_name(), p.distances);
    write_file_bytes(index_name(), p.indices);
  }
  static std::string contents(const std::string& name) { return read_file_bytes(name); }

  // The built zel_inspect; its exit status, or -1 when it did not exit.
  int run_program(const std::vector<std::string>& args, std::string* out_text,
                  std::string* err_text) const {
    run_options options;
    options.program = ZEL_INSPECT_PATH;
    options.arguments = args;
    // Qualified with :: because the member of the same name hides the free run_program; a run
    // killed by a signal returns -1, which matches none of the statuses these tests expect.
    const run_result run = ::run_program(options);
    *out_text = run.out;
    *err_text = run.err;
    return run.exited ? run.status : -1;
  }
};

// The exit statuses seen here are 0 for a sound pair, 3 for an incomplete one, 2 when no command
// is given, and 1 when a file cannot be opened.
TEST_F(CommandLine, TheProgramReportsThroughItsExitStatus) {
  write_pair(four_points());
  std::string out_text;
  std::string err_text;
  EXPECT_EQ(0, run_program({"check", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("sound: 4 grid points, 2 pairs, threshold 0.5\n", out_text);
  EXPECT_EQ("", err_text);

  pair_bytes cut = four_points();
  // Records are four bytes, so both files keep their first six records, and the check then reports
  // the run as ended after grid point 2 of 4.
  cut.distances.resize(4 * 6);
  cut.indices.resize(4 * 6);
  write_pair(cut);
  EXPECT_EQ(3, run_program({"check", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("incomplete: the run ended after grid point 2 of 4\n", out_text);

  EXPECT_EQ(2, run_program({}, &out_text, &err_text));
  EXPECT_EQ("zel_inspect: no command given (try 'zel_inspect --help')\n", err_text);
  EXPECT_EQ(1, run_program({"stats", path("none.ngdbin"), index_name()}, &out_text, &err_text));
  EXPECT_EQ("zel_inspect: cannot open " + path("none.ngdbin") + ": No such file or directory\n",
            err_text);
}

TEST_F(CommandLine, TheProgramTrimsAPairThatAKilledRunLeft) {
  // The distance file ahead of the index file by more than a group.
  pair_bytes cut = five_points();
  // Thirteen distance records against seven index records: the check reports the 13 - 7 = 6 extra
  // distance records, and trim cuts both files to the seven they share.
  cut.distances.resize(4 * 13);
  cut.indices.resize(4 * 7);
  write_pair(cut);
  std::string out_text;
  std::string err_text;
  EXPECT_EQ(3, run_program({"check", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ(
      "incomplete: the run ended after grid point 2 of 5 (the distance file holds 6 records "
      "more)\n",
      out_text);
  EXPECT_EQ(0, run_program({"trim", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("trimmed to grid points 1 to 2 of 5: 7 records per file\n", out_text);
  EXPECT_EQ("", err_text);
  EXPECT_EQ(five_points().distances.substr(0, 4 * 7), contents(distance_name()));
  EXPECT_EQ(five_points().indices.substr(0, 4 * 7), contents(index_name()));
  // A second trim finds nothing to cut and still exits 0, so trimming can be repeated on the same
  // pair.
  EXPECT_EQ(0, run_program({"trim", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("nothing to trim: both files end after grid point 2 of 5, a whole group in both\n",
            out_text);

  pair_bytes other = five_points();
  // Writing 0.25 into record 1 of the index file makes the two files disagree on the threshold, so
  // trim refuses with status 1 and the index file must come back byte for byte unchanged.
  set_record(other.indices, 1, bits_of(0.25f));
  write_pair(other);
  EXPECT_EQ(1, run_program({"trim", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("", out_text);
  EXPECT_EQ(
      "zel_inspect: trim: refused, both files left as they are: corrupt: identical headers: the "
      "files come from different runs: thresholds 0.5 and 0.25\n",
      err_text);
  EXPECT_EQ(other.indices, contents(index_name()));
}

}  // namespace
