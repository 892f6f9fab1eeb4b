// The console of the real program: what a closed standard output and a
// reply that cannot be read do to a whole run.

#include <gtest/gtest.h>

#include <string>

#include "process_runner.h"

namespace {

const std::string prompt = ">> stress difference threshold <positive, less than 2.0> = ? ";

class ConsoleProcess : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override { remove_tree(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// A reader that has gone away must not kill the program with SIGPIPE before
// it can say why it stopped: the refused write ends it with error 38.
TEST_F(ConsoleProcess, ClosedStandardOutputEndsWith38) {
  run_options options;
  options.close_stdout_pipe = true;
  options.directory = dir_;
  run_result r = run_program(options);
  ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(38, r.status);
  // The banner's first line normally meets the closed pipe; which line
  // does depends on how fast the pipe closes, so the unit is not checked.
  EXPECT_NE(std::string::npos,
            r.err.find("Broken pipe\nzel_analyzer: severe (38): error during write, unit "))
      << r.err;
  EXPECT_NE(std::string::npos, r.err.find(", file CONOUT$\n")) << r.err;
  EXPECT_EQ("", r.out);
}

TEST_F(ConsoleProcess, UnreadableReplyEndsWithItsDiagnostic) {
  static const struct {
    const char* reply;
    int status;
    const char* diagnostic;
  } cases[] = {
      {"abc\n", 59,
       "zel_analyzer: severe (59): syntax error in free-format input, unit 5, file CONIN$\n"},
      {"1E39\n", 64, "zel_analyzer: severe (64): input conversion error, unit 5, file CONIN$\n"},
      {"\n", 24, "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
  };
  write_file_bytes(path("grid.zel"), "1\n10 20 30 40 0.5\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    run_options options;
    options.directory = dir_;
    options.stdin_bytes =
        path("grid.zel") + "\n" + path("d.ngdbin") + "\n" + path("i.ngibin") + "\n" + c.reply;
    run_result r = run_program(options);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.diagnostic, r.err);
    // Nothing follows the prompt on standard output, and no result file
    // was begun.
    ASSERT_GE(r.out.size(), prompt.size());
    EXPECT_EQ(prompt, r.out.substr(r.out.size() - prompt.size()));
    EXPECT_FALSE(file_exists(path("d.ngdbin")));
  }
}

}  // namespace
