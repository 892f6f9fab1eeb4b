#include "inspect/command_line.h"

#include <gtest/gtest.h>
#if ZEL_PROCESS_TESTS
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <string>
#include <vector>

#include "inspect/test_pairs.h"
#include "tests/test_state.h"

namespace {

class CommandLine : public InspectFiles {
 protected:
  int run(const std::vector<std::string>& args) {
    reset_test_state();
    return run_inspector(args);
  }
  const std::string& out() const { return platform::fake().stdout_bytes; }
  const std::string& err() const { return platform::fake().stderr_bytes; }

#if ZEL_PROCESS_TESTS
  // The installed program itself, with standard output and error in files.
  int run_program(const std::vector<std::string>& args, std::string* out_text,
                  std::string* err_text) {
    std::vector<std::string> argv_text = {ZEL_INSPECT_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    *out_text = contents(path("out"));
    *err_text = contents(path("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
#endif
};

TEST_F(CommandLine, HelpAndVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"check", "--help"}}) {
    EXPECT_EQ(status_ok, run(args));
    EXPECT_EQ(0u, out().find("Usage: zel_inspect COMMAND"));
    EXPECT_NE(std::string::npos, out().find("\nExit status:\n"));
    EXPECT_EQ("", err());
  }
  EXPECT_EQ(status_ok, run({"--version"}));
  EXPECT_EQ("zel_inspect " ZEL_VERSION "\n", out());
}

TEST_F(CommandLine, HelpLinesFitAnEightyColumnTerminal) {
  const std::string help = inspect_help_text;
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

TEST_F(CommandLine, WrongLinesEndWithOneLineAndStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "no command given (try 'zel_inspect --help')"},
      {{"verify", "a", "b"}, "unknown command 'verify' (try 'zel_inspect --help')"},
      {{"--tsv"}, "unknown option '--tsv' (try 'zel_inspect --help')"},
      {{"check", "a.ngdbin"},
       "check: expects a distance file and an index file, not 1 operand (try 'zel_inspect "
       "--help')"},
      {{"export", "a", "b", "c"},
       "export: expects a distance file and an index file, not 3 operands (try 'zel_inspect "
       "--help')"},
      {{"show", "a", "b"},
       "show: expects a distance file and an index file, then a grid point K or a range A-B, "
       "not 2 operands (try 'zel_inspect --help')"},
      {{"check", "--tsv", "a", "b"}, "check: unknown option '--tsv' (try 'zel_inspect --help')"},
      {{"stats", "a", "b", "--svg"}, "stats: --svg needs a value (try 'zel_inspect --help')"},
      {{"stats", "--bins=0", "a", "b"},
       "stats: --bins takes a whole number from 1 to 1000, not '0'"},
      {{"stats", "--bins", "12x", "a", "b"},
       "stats: --bins takes a whole number from 1 to 1000, not '12x'"},
      {{"check", "run.ngibin", "run.ngdbin"},
       "check: the distance file (.ngdbin) comes first, then the index file (.ngibin)"},
      {{"export", "a", "b", "--npz"}, "export: --npz needs a value (try 'zel_inspect --help')"},
      {{"export", "--npz=", "a", "b"},
       "export: --npz needs a file name (try 'zel_inspect --help')"},
      {{"export", "--npz", "m.npz", "--tsv", "a", "b"},
       "export: --tsv shapes the text, which --npz writes none of (try 'zel_inspect --help')"},
      {{"export", "--npz", "m.npz", "a"},
       "export: expects a distance file and an index file, not 1 operand (try 'zel_inspect "
       "--help')"},
      {{"stats", "--npz", "m.npz", "a", "b"},
       "stats: unknown option '--npz' (try 'zel_inspect --help')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(status_usage, run(c.args));
    EXPECT_EQ(std::string("zel_inspect: ") + c.message + "\n", err());
    EXPECT_EQ("", out());
  }
}

TEST_F(CommandLine, GridPointsAreOneOrARange) {
  const char* const no_point = "is no grid point: give K or A-B, counted from 1";
  const char* const reversed = "the range ends before it starts: give A-B with A <= B";
  const struct {
    const char* text;
    std::int64_t first, last;
    const char* error;  // nullptr when valid
  } cases[] = {
      {"7", 7, 7, nullptr},    {"2-5", 2, 5, nullptr},
      {"3-3", 3, 3, nullptr},  {"2147483647", 2147483647, 2147483647, nullptr},
      {"0", 0, 0, no_point},   {"-3", 0, 0, no_point},
      {"1-", 0, 0, no_point},  {"x", 0, 0, no_point},
      {"1.5", 0, 0, no_point}, {"2147483648", 0, 0, no_point},
      {"0-3", 0, 0, no_point}, {"5-2", 0, 0, reversed},
      {"5-0", 0, 0, reversed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    inspect_request request;
    bool done = false;
    std::string text;
    std::string error;
    const bool parsed =
        parse_command_line({"show", "--", "a", "b", c.text}, &request, &done, &text, &error);
    EXPECT_EQ(c.error == nullptr, parsed) << error;
    if (!parsed) {
      const std::string quoted = std::string("show: '") + c.text + "'";
      EXPECT_EQ(c.error == no_point ? quoted + " " + no_point : quoted + ": " + reversed, error);
      continue;
    }
    EXPECT_EQ(c.first, request.first);
    EXPECT_EQ(c.last, request.last);
  }
}

// Starting the program itself needs the POSIX process tools.
#if ZEL_PROCESS_TESTS
TEST_F(CommandLine, TheProgramReportsThroughItsExitStatus) {
  write_pair(four_points());
  std::string out_text;
  std::string err_text;
  EXPECT_EQ(0, run_program({"check", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("sound: 4 grid points, 2 pairs, threshold 0.5\n", out_text);
  EXPECT_EQ("", err_text);

  pair_bytes cut = four_points();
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
  EXPECT_EQ(0, run_program({"trim", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("nothing to trim: both files end after grid point 2 of 5, a whole group in both\n",
            out_text);

  pair_bytes other = five_points();
  set_record(other.indices, 1, bits(0.25f));
  write_pair(other);
  EXPECT_EQ(1, run_program({"trim", distance_name(), index_name()}, &out_text, &err_text));
  EXPECT_EQ("", out_text);
  EXPECT_EQ(
      "zel_inspect: trim: refused, both files left as they are: corrupt: identical headers: the "
      "files come from different runs: thresholds 0.5 and 0.25\n",
      err_text);
  EXPECT_EQ(other.indices, contents(index_name()));
}
#endif

}  // namespace
