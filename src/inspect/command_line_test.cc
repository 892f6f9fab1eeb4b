/*
 * Tests zel_inspect's command line, both through run_inspector with its captured output and exit
 * status and through parse_command_line with the inspect_request it fills. The cases cover help
 * and version, one-line errors for wrong lines, grid points given as K or A-B, each option
 * reaching its request field in either spelling, exact option spellings, and whether the help and
 * the manual page name each entry of command_options. The fixture resets the test state before
 * every run, so each check on out() and err() sees only that run.
 */
#include "inspect/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "inspect/test_pairs.h"
#include "tests/test_state.h"

namespace {

class CommandLine : public InspectFiles {
 protected:
  // Resetting first matters because the loops below run several lines in a row and compare err()
  // and out() exactly; without it a case would also see the text of earlier runs.
  int run(const std::vector<std::string>& args) {
    reset_test_state();
    return run_inspector(args);
  }
  const std::string& out() const { return platform::fake().stdout_bytes; }
  const std::string& err() const { return platform::fake().stderr_bytes; }
};

// All three help spellings must work, including one after a command, and find() returning 0 means
// the help begins with the usage line rather than merely containing it.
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

// Each line up to the last newline must fit in 79 columns: a line of 80 characters gives end -
// start = 80 and fails, printing the line.
TEST_F(CommandLine, HelpLinesFitAnEightyColumnTerminal) {
  const std::string help = inspect_help_text;
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

// Each message becomes "zel_inspect: " + message + "\n" on stderr, with status_usage and nothing
// on stdout. Messages about the shape of the line end with the hint to try --help, while the
// --bins value messages and the operand order message do not. Operand counts agree in number ("1
// operand", "3 operands").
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

// Grid points count from 1 up to 2147483647, and 2147483648 is refused. "0-3" is no point, while
// "5-0" reports the reversed range, so a zero end that comes before its start is named as
// reversed.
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
    // "--" ends the options, so "-3" reaches the grid point parse as an operand instead of being
    // taken for an unknown option.
    const bool parsed =
        parse_command_line({"show", "--", "a", "b", c.text}, &request, &done, &text, &error);
    EXPECT_EQ(c.error == nullptr, parsed) << error;
    if (!parsed) {
      const std::string quoted = std::string("show: '") + c.text + "'";
      // The two errors are quoted differently: a point that is no grid point reads "show: 'x' is
      // no grid point...", while a reversed range has a colon after the quote.
      EXPECT_EQ(c.error == no_point ? quoted + " " + no_point : quoted + ": " + reversed, error);
      continue;
    }
    EXPECT_EQ(c.first, request.first);
    EXPECT_EQ(c.last, request.last);
  }
}

// Each command with all its options, once with the values after the names
// and once joined by "=" where a name takes that.
TEST_F(CommandLine, EveryOptionReachesTheRequestInEitherSpelling) {
  // Each command line is built twice. In the joined pass, "=" is used only for names starting with
  // "--", so "-o" always takes its value as the next argument.
  for (bool joined : {false, true}) {
    SCOPED_TRACE(joined ? "--name=value" : "--name value");
    // An empty value in the option list stands for a flag that takes no value. The lambda takes
    // head by value, adds the options and then the operands, and checks that an ordinary command
    // never sets done.
    const auto line = [&](std::vector<std::string> head,
                          const std::vector<std::pair<std::string, std::string>>& options,
                          const std::vector<std::string>& operands) {
      for (const auto& [name, value] : options) {
        if (value.empty()) {
          head.push_back(name);
        } else if (joined && name.starts_with("--")) {
          head.push_back(name + "=" + value);
        } else {
          head.insert(head.end(), {name, value});
        }
      }
      head.insert(head.end(), operands.begin(), operands.end());
      inspect_request request;
      bool done = false;
      std::string text, error;
      EXPECT_TRUE(parse_command_line(head, &request, &done, &text, &error)) << error;
      EXPECT_FALSE(done);
      return request;
    };
    // The values sit at the edges of their ranges: --bins at its upper bound 1000, --top at 0, and
    // --min-samples at 2147483647. "1e-1" must parse to exactly 0.1.
    inspect_request r = line({"stats"}, {{"--bins", "1000"}, {"--svg", "h.svg"}}, {"d", "i"});
    EXPECT_EQ(1000, r.bins);
    EXPECT_EQ("h.svg", r.svg_file);
    EXPECT_EQ("d", r.distance_file);
    EXPECT_EQ("i", r.index_file);
    r = line({"peaks"},
             {{"--scale", "0.25"}, {"--weights", "w.txt"}, {"--top", "0"}, {"--csv", ""}},
             {"z", "d", "i"});
    EXPECT_EQ(0.25, r.scale);
    EXPECT_EQ("w.txt", r.weights_file);
    EXPECT_EQ(0, r.top);
    EXPECT_TRUE(r.csv);
    EXPECT_EQ("z", r.zel_file);
    r = line(
        {"clusters"},
        {{"--eps", "1e-1"}, {"--min-samples", "2147483647"}, {"--labels", "l.csv"}, {"--csv", ""}},
        {"z", "d", "i"});
    EXPECT_EQ(0.1, r.eps);
    EXPECT_EQ(2147483647, r.min_samples);
    EXPECT_EQ("l.csv", r.labels_file);
    EXPECT_TRUE(r.csv);
    r = line({"export"}, {{"--tsv", ""}}, {"d", "i"});
    EXPECT_TRUE(r.tsv);
    // --npz gets a line of its own because it is refused together with --tsv.
    EXPECT_EQ("m.npz", line({"export"}, {{"--npz", "m.npz"}}, {"d", "i"}).npz_file);
    r = line({"export"}, {{"--points", "p.csv"}}, {"z", "d", "i"});
    EXPECT_EQ("p.csv", r.points_file);
    EXPECT_EQ("z", r.zel_file);
    // A single grid point K sets both first and last, so "5" gives 5 and 5.
    r = line({"stereonet"}, {{"--grid", ""}, {"--contour", ""}, {"--output", "k.svg"}},
             {"z", "d", "i", "5"});
    EXPECT_TRUE(r.grid && r.contour && !r.all);
    EXPECT_EQ("k.svg", r.svg_file);
    EXPECT_EQ(5, r.first);
    EXPECT_EQ(5, r.last);
    // --all comes after the operands and takes the place of the grid point, so options are also
    // read after operands.
    r = line({"stereonet"}, {{"-o", "a.svg"}, {"--peaks", "999"}, {"--clusters", "c.csv"}},
             {"z", "d", "i", "--all"});
    EXPECT_TRUE(r.all);
    EXPECT_EQ("a.svg", r.svg_file);
    EXPECT_EQ(999, r.peak_count);
    EXPECT_EQ("c.csv", r.clusters_file);
  }
}

// What looks like an option and is none, or is one spelled so that it
// takes what follows as its value.
TEST_F(CommandLine, SpellingsOfOptionsAreExact) {
  const struct {
    std::vector<std::string> args;
    const char* message;  // nullptr: parsed
  } cases[] = {
      // "=" joins a value to a long name only.
      {{"stereonet", "-o=p.svg", "z", "d", "i", "1"},
       "stereonet: unknown option '-o=p.svg' (try 'zel_inspect --help')"},
      {{"export", "--tsv=yes", "d", "i"},
       "export: unknown option '--tsv=yes' (try 'zel_inspect --help')"},
      {{"stats", "--bin", "3", "d", "i"},
       "stats: unknown option '--bin' (try 'zel_inspect --help')"},
      {{"stats", "--binsx=3", "d", "i"},
       "stats: unknown option '--binsx=3' (try 'zel_inspect --help')"},
      // The other spelling's empty value is named by the short name.
      {{"stereonet", "--output=", "z", "d", "i", "1"},
       "stereonet: -o needs a file name (try 'zel_inspect --help')"},
      {{"stereonet", "z", "d", "i", "1", "--output"},
       "stereonet: --output needs a value (try 'zel_inspect --help')"},
      // A value is whatever follows, even an option's name.
      {{"peaks", "--top", "--csv", "z", "d", "i"},
       "peaks: --top takes a whole number from 0 to 2147483647, not '--csv'"},
      {{"check", "--", "-x", "-"}, nullptr},
      {{"check", "-", "--", "--tsv"}, nullptr},
      {{"stats", "--bins", "3", "--bins=4", "d", "i"}, nullptr},
  };
  // Each case only checks whether the line parses and, where it fails, the exact message. The two
  // checks after the loop read the filled request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    inspect_request request;
    bool done = false;
    std::string text, error;
    const bool parsed = parse_command_line(c.args, &request, &done, &text, &error);
    EXPECT_EQ(c.message == nullptr, parsed) << error;
    if (c.message != nullptr) {
      EXPECT_EQ(c.message, error);
    }
  }
  inspect_request request;
  bool done = false;
  std::string text, error;
  // After "--", "-x" and the lone "-" are file names, not options.
  ASSERT_TRUE(parse_command_line({"check", "--", "-x", "-"}, &request, &done, &text, &error));
  EXPECT_EQ("-x", request.distance_file);
  EXPECT_EQ("-", request.index_file);
  // The same request is reused, and the later "--bins=4" overrides "--bins 3".
  ASSERT_TRUE(parse_command_line({"stats", "--bins", "3", "--bins=4", "d", "i"}, &request, &done,
                                 &text, &error));
  EXPECT_EQ(4, request.bins);  // the last one counts
}

// An option the parse takes that the help or the manual page leaves out is
// one that users cannot find.
TEST_F(CommandLine, TheHelpAndTheManualPageNameEveryOption) {
  // name stands in text as a word of its own, not inside a longer name.
  const auto names = [](const std::string& text, const std::string& name) {
    // Backslash counts as part of a name because the manual writes hyphens as "\-". For example,
    // "\-o" found inside "\-\-output" is preceded by '-' and followed by 'u', so it does not count
    // as naming -o.
    const auto part_of_name = [](char c) {
      return c == '-' || c == '\\' || std::isalnum(static_cast<unsigned char>(c));
    };
    // The search restarts at at + 1 rather than after the match, so a hit inside a longer name
    // does not hide a later standalone one.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const std::size_t end = at + name.size();
      if ((at == 0 || !part_of_name(text[at - 1])) &&
          (end == text.size() || !part_of_name(text[end]))) {
        return true;
      }
    }
    return false;
  };
  // Escapes each hyphen as the manual page source writes it, turning "--bins" into "\-\-bins".
  const auto roff = [](const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  // Only entries after the OPTIONS heading count, so a name that appears only in the synopsis or
  // the description does not pass.
  const std::string manual = contents(std::string(ZEL_SOURCE_DIR) + "/man/zel_inspect.1.in");
  const std::size_t options_section = manual.find("\n.SH OPTIONS\n");
  ASSERT_NE(std::string::npos, options_section);
  const std::vector<command_option> options = command_options();
  // The count is fixed at 19, so adding or removing an option fails here until both this count and
  // the documentation are updated.
  EXPECT_EQ(19u, options.size());
  for (const command_option& o : options) {
    SCOPED_TRACE(o.command + " " + o.name);
    // The help only has to contain the short name as a word of its own. The manual has to give it
    // a tag entry.
    EXPECT_TRUE(names(inspect_help_text, o.name));
    // Its entry under OPTIONS: a tag line naming it (and its other
    // spelling), the line after it naming the command.
    bool found = false;
    // Each "\n.B" line is a candidate tag. The tag must name the option as a word, the line after
    // it must name the command, and the long name only needs to appear somewhere in the tag. The
    // loop stops at the first entry that matches.
    for (std::size_t at = manual.find("\n.B", options_section); !found && at != std::string::npos;
         at = manual.find("\n.B", at + 1)) {
      const std::size_t end = manual.find('\n', at + 1);
      const std::string tag = manual.substr(at + 1, end - at - 1);
      const std::string next = manual.substr(end + 1, manual.find('\n', end + 1) - end - 1);
      found = names(tag, roff(o.name)) && names(next, o.command) &&
              (o.long_name.empty() || tag.find(roff(o.long_name)) != std::string::npos);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
