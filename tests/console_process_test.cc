// Linux only: fork and pipes; a Windows build runs only the unit tests.
// The console of the real program: what a closed standard output and a
// reply that cannot be read do to a whole run.

#include <gtest/gtest.h>

#include <string>

#include "process_folder.h"
#include "process_runner.h"

namespace {

const std::string prompt = ">> stress difference threshold <positive, less than 2.0> = ? ";

class ConsoleProcess : public ProcessFolder {};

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

// One unreadable reply, end to end: which replies fail and how is the
// console input's own test; here the real process ends with the error's
// status and diagnostic, right after the prompt, before any result file.
TEST_F(ConsoleProcess, UnreadableReplyEndsWithItsDiagnostic) {
  write_file_bytes(path("grid.zel"), "1\n10 20 30 40 0.5\n");
  run_options options;
  options.directory = dir_;
  options.stdin_bytes =
      path("grid.zel") + "\n" + path("d.ngdbin") + "\n" + path("i.ngibin") + "\nabc\n";
  run_result r = run_program(options);
  ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(59, r.status);
  EXPECT_EQ("zel_analyzer: severe (59): syntax error in free-format input, unit 5, file CONIN$\n",
            r.err);
  ASSERT_GE(r.out.size(), prompt.size());
  EXPECT_EQ(prompt, r.out.substr(r.out.size() - prompt.size()));
  EXPECT_FALSE(file_exists(path("d.ngdbin")));
  EXPECT_FALSE(file_exists(path("i.ngibin")));
}

}  // namespace
