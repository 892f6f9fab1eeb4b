#include "inspect/command_line.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ("zel_inspect 2.0.0\n", out());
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

}  // namespace
