// Linux only: fork and pipes; a Windows build runs only the unit tests.
// The whole program, run as a user runs it: scripted standard input answers
// the three file dialogs, the threshold prompt and the pause.

#include <gtest/gtest.h>

#include <string>

#include "process_folder.h"
#include "process_runner.h"

namespace {

const std::string banner =
    " \r\n"
    "   -------------------------------------------------------------------------\r\n"
    "   |                                                                       |\r\n"
    "   |   ZEL Analyzer ver 2.0                                                |\r\n"
    "   |                                                                       |\r\n"
    "   |   Written by the zel_analyzer developers                              |\r\n"
    "   |   The zel_analyzer project                                            |\r\n"
    "   |                                                                       |\r\n"
    "   -------------------------------------------------------------------------\r\n";

const std::string prompt = ">> stress difference threshold <positive, less than 2.0> = ? ";

// Two identical stress states and their opposite: 1 and 2 are 0 apart, 3 is
// 2 away from both.
const std::string three_points =
    "3\n"
    "0 0 90 0 0.0\n"
    "0 0 90 0 0.0\n"
    "90 0 0 0 1.0\n";

std::string file_report(const std::string& zel, const std::string& ngd, const std::string& ndi) {
  return " \r\n"  // the blank line that opens the file checks
         " \r\n"
         " source  :  ZEL file = " +
         zel +
         "\r\n"
         " result 1:  NGD file = " +
         ngd +
         "\r\n"
         " result 2:  NDI file = " +
         ndi +
         "\r\n"
         " \r\n";
}

class Program : public ProcessFolder {
 protected:
  run_result run(const std::string& input) {
    run_options options;
    options.stdin_bytes = input;
    options.directory = dir_;
    return run_program(options);
  }

  // The pause notice: one line ending in a single LF.
  static void expect_pause_notice(const std::string& rest) {
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ('\n', rest.back());
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << rest;
    EXPECT_EQ(std::string::npos, rest.find('\r')) << rest;
  }
};

TEST_F(Program, CompleteRunOnASmallGrid) {
  write_file_bytes(path("grid.zel"), three_points);
  run_result r = run("grid.zel\nd.ngdbin\ni.ngibin\n0.5\n\n");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);

  const std::string expected =
      banner + file_report("grid.zel", "d.ngdbin", "i.ngibin") +
      " NGP =            3\r\n"
      " \r\n" +
      prompt +
      " stress_diff_threshold =   0.5000000    \r\n"
      " \r\n"
      " ***** searching for nearest points for each grid point... *****\r\n"
      " \r\n"
      " ----- complete -----\r\n";
  ASSERT_GE(r.out.size(), expected.size());
  EXPECT_EQ(expected, r.out.substr(0, expected.size()));
  expect_pause_notice(r.out.substr(expected.size()));

  const std::string t = le32(0x3F000000), ngp = le32(3), zero = le32(0), one = le32(1);
  EXPECT_EQ(t + ngp + one + zero + one + zero + zero, read_file_bytes(path("d.ngdbin")));
  EXPECT_EQ(t + ngp + one + le32(2) + one + one + zero, read_file_bytes(path("i.ngibin")));
}

TEST_F(Program, ThresholdPromptComesBackUntilAcceptable) {
  write_file_bytes(path("grid.zel"), three_points);
  run_result r = run("grid.zel\nd.ngdbin\ni.ngibin\n-1\n0\n2.5\n,\n\n2\n\n");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status);
  const std::string expected = " NGP =            3\r\n \r\n" + prompt + prompt + prompt + prompt +
                               prompt + " stress_diff_threshold =    2.000000    \r\n";
  EXPECT_NE(std::string::npos, r.out.find(expected)) << r.out;
  EXPECT_EQ(le32(0x40000000), read_file_bytes(path("d.ngdbin")).substr(0, 4));
}

// The ends of the file selection and checks: each with its own lines, a
// pause only for an existing distance file, and nothing created.
TEST_F(Program, FileSelectionEnds) {
  static const struct {
    const char* name;
    const char* input;
    const char* existing;  // made before the run
    const char* lines;     // what follows the banner
    bool pause;
  } cases[] = {
      {"open cancelled", "", nullptr, " No zel file specified --- Execution terminated.\r\n",
       false},
      {"first save cancelled", "grid.zel\n", nullptr,
       " No save file specified --- Execution terminated.\r\n", false},
      {"second save cancelled", "grid.zel\nd.ngdbin\n", nullptr,
       " No save file specified --- Execution terminated.\r\n", false},
      {"no ZEL file", "missing.zel\nd.ngdbin\ni.ngibin\n", nullptr,
       " \r\n   Data file not exist --- Execution aborted.\r\n", false},
      {"distance file exists", "grid.zel\nd.ngdbin\ni.ngibin\n\n", "d.ngdbin",
       " \r\n   File DIR/d.ngdbin\r\n     already exist.\r\n  Execution aborted.\r\n", true},
      {"index file exists", "grid.zel\nd.ngdbin\ni.ngibin\n", "i.ngibin",
       " \r\n   File DIR/i.ngibin\r\n     already exist.\r\n  Execution aborted.\r\n", false},
      {"a directory counts as existing", "grid.zel\nsub\ni.ngibin\n\n", "sub/",
       " \r\n   File DIR/sub\r\n     already exist.\r\n  Execution aborted.\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    write_file_bytes(path("grid.zel"), three_points);
    if (c.existing != nullptr) {
      std::string e = c.existing;
      if (e.back() == '/') {
        std::string command = "mkdir " + path(e);
        ASSERT_EQ(0, system(command.c_str()));
      } else {
        write_file_bytes(path(e), "old");
      }
    }
    run_result r = run(c.input);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(0, r.status);
    std::string lines = c.lines;
    for (std::size_t at; (at = lines.find("DIR")) != std::string::npos;) {
      lines.replace(at, 3, dir_);
    }
    ASSERT_GE(r.out.size(), banner.size() + lines.size());
    EXPECT_EQ(banner + lines, r.out.substr(0, banner.size() + lines.size()));
    std::string rest = r.out.substr(banner.size() + lines.size());
    if (c.pause) {
      expect_pause_notice(rest);
    } else {
      EXPECT_EQ("", rest);
    }
    // Nothing was created, and what existed is as it was.
    EXPECT_EQ(c.existing && std::string(c.existing) == "d.ngdbin", file_exists(path("d.ngdbin")));
    EXPECT_EQ(c.existing && std::string(c.existing) == "i.ngibin", file_exists(path("i.ngibin")));
    if (c.existing && std::string(c.existing).back() != '/') {
      EXPECT_EQ("old", read_file_bytes(path(c.existing)));
    }
  }
}

// A name without an extension gets the first file type's, as the system's
// dialog adds it; "~" is the home folder.
TEST_F(Program, DialogAsksAgainForAMissingFolderAndAddsTheFirstFiltersExtension) {
  write_file_bytes(path("grid.zel"), three_points);
  run_result r = run("nowhere/grid.zel\ngrid\nd\ni\n0.5\n\n");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.err.find("nowhere/grid.zel")) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(" source  :  ZEL file = grid.zel\r\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(" result 1:  NGD file = d.ngdbin\r\n")) << r.out;
  EXPECT_TRUE(file_exists(path("d.ngdbin")));
  EXPECT_TRUE(file_exists(path("i.ngibin")));
}

TEST_F(Program, TildeIsTheHomeFolder) {
  write_file_bytes(path("grid.zel"), three_points);
  run_options options;
  options.stdin_bytes = "~/grid.zel\n";
  options.directory = "/";
  // HOME names the test's folder for the child: set it for this process,
  // which the child inherits.
  const char* before = getenv("HOME");
  const std::string saved = before != nullptr ? before : "";
  setenv("HOME", dir_.c_str(), 1);
  const run_result r = run_program(options);
  if (before != nullptr)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
  ASSERT_TRUE(r.exited);
  // The open dialog took the file in the home folder; the save dialog then
  // met the end of the input.
  EXPECT_NE(std::string::npos, r.out.find("No save file specified")) << r.out;
  EXPECT_EQ(std::string::npos, r.err.find("does not exist")) << r.err;
}

TEST_F(Program, HelpAndVersionAnswerWithoutADialog) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    run_options options;
    options.arguments = {argument};
    options.directory = dir_;
    const run_result r = run_program(options);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(std::string(argument) == "--help" ? 0u : std::string::npos,
              r.out.find("Usage: zel_analyzer"))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("No zel file")) << r.out;
    if (std::string(argument) == "--version") {
      EXPECT_EQ("zel_analyzer " ZEL_VERSION "\n", r.out);
    }
  }
  // Any other argument is ignored, as the program takes none.
  run_options options;
  options.arguments = {"--threshold=0.3"};
  options.directory = dir_;
  EXPECT_NE(std::string::npos, run_program(options).out.find("No zel file specified"));
}

// Replies as a script from another system writes them: CR LF line ends, an
// empty line for the name before, and a last line without a line end.
TEST_F(Program, PlainRepliesLoseTheirLineEndsAndAnEmptyOneTakesTheNameBefore) {
  write_file_bytes(path("grid.zel"), three_points);
  run_result r = run("grid.zel\r\n\r\nnowhere/x\r\ni");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.err.find("nowhere/x\nThe folder does not exist.")) << r.err;
  // The second reply took the ZEL file's path, without a CR; the checks stop
  // there, after the third reply was taken from the last line.
  EXPECT_NE(std::string::npos,
            r.out.find("   File " + path("grid.zel") + "\r\n     already exist.\r\n"))
      << r.out;
}

TEST_F(Program, EmptyReplyTakesThePathOfTheDialogBefore) {
  write_file_bytes(path("grid.zel"), three_points);
  // The second dialog starts with the ZEL file's path, which exists.
  run_result r = run("grid.zel\n\ni.ngibin\n");
  ASSERT_TRUE(r.exited);
  EXPECT_NE(std::string::npos, r.out.find("   File " + path("grid.zel") + "\r\n")) << r.out;
}

TEST_F(Program, OverlongPathEndsBeforeAnythingIsCreated) {
  write_file_bytes(path("grid.zel"), three_points);
  std::string long_name = std::string(260, 'x') + ".ngdbin";
  run_result r = run("grid.zel\n" + long_name + "\ni.ngibin\n0.5\n\n");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(banner + " File name too long --- Execution terminated.\r\n", r.out);
}

// The reports of the fatal error report, each after the pause with status 0.
TEST_F(Program, FatalErrorReports) {
  static const struct {
    const char* name;
    const char* zel;        // nullptr: the ZEL name is a directory
    const char* distances;  // reply for the distance file
    const char* report;
    const char* rest;  // what follows the dialogs: a threshold when it is read, the pause
  } cases[] = {
      {"invalid fifth point", "5\n1 2 3 4 0\n1 2 3 4 0\n1 2 3 4 0\n1 2 3 4 0\n1 2 x 4 0\n",
       "d.ngdbin",
       " \r\n   Error in the subprogram read_zel_file\r\n \r\n"
       "   Invalid data at the line number         6\r\n   Execution terminated.\r\n",
       "\n"},
      {"empty file", "", "d.ngdbin",
       " \r\n   Error in the subprogram read_zel_file\r\n \r\n"
       "   Invalid data at the line number         1\r\n   Execution terminated.\r\n",
       "\n"},
      {"count too large", "76695845\n", "d.ngdbin",
       " \r\n   Error in the subprogram read_zel_file\r\n \r\n"
       "   Memory allocation error\r\n   Execution terminated.\r\n",
       "\n"},
      {"ZEL name is a folder", nullptr, "d.ngdbin",
       " \r\n   Error in the subprogram read_zel_file\r\n \r\n"
       "   ZEL file not found\r\n   Execution terminated.\r\n",
       "\n"},
      {"same result file twice", "1\n1 2 3 4 0\n", "i.ngibin",
       " \r\n   Error in the subprogram main\r\n \r\n"
       "   cannot open result file\r\n   Execution terminated.\r\n",
       "0.5\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.zel != nullptr) {
      write_file_bytes(path("grid.zel"), c.zel);
    } else {
      std::string command = "mkdir " + path("grid.zel");
      ASSERT_EQ(0, system(command.c_str()));
    }
    run_result r = run(std::string("grid.zel\n") + c.distances + "\ni.ngibin\n" + c.rest);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(0, r.status);
    std::size_t at = r.out.find(c.report);
    ASSERT_NE(std::string::npos, at) << r.out;
    expect_pause_notice(r.out.substr(at + std::string(c.report).size()));
  }
}

TEST_F(Program, SameNameForBothResultFilesLeavesOneEmptyFile) {
  write_file_bytes(path("grid.zel"), "1\n1 2 3 4 0\n");
  run_result r = run("grid.zel\nr.bin\nr.bin\n0.5\n\n");
  ASSERT_TRUE(r.exited);
  EXPECT_NE(std::string::npos, r.out.find("cannot open result file")) << r.out;
  EXPECT_TRUE(file_exists(path("r.bin")));
  EXPECT_EQ("", read_file_bytes(path("r.bin")));
}

TEST_F(Program, ProgressAndCompletionOnTheShippedExample) {
  std::string sample = read_file_bytes(std::string(ZEL_SOURCE_DIR) + "/examples/sample.zel");
  write_file_bytes(path("sample.zel"), sample);
  run_result r = run("sample.zel\nd.ngdbin\ni.ngibin\n0.1\n\n");
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status);
  const std::string progress =
      " ***** searching for nearest points for each grid point... *****\r\n"
      "      1000 /      3000\r"
      "      2000 /      3000\r"
      "      3000 /      3000\r"
      "\n"
      " \r\n"
      " ----- complete -----\r\n";
  EXPECT_NE(std::string::npos, r.out.find(progress)) << r.out;
  std::string d = read_file_bytes(path("d.ngdbin"));
  std::string i = read_file_bytes(path("i.ngibin"));
  EXPECT_EQ(d.size(), i.size());
  EXPECT_GT(d.size(), 4u * (2 + 3000));
}

}  // namespace
