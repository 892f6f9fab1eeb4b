// The normal end and the fatal input/output error exit.

#include "io/program_end.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/console_output.h"
#include "io/result_output.h"
#include "platform/platform_fake.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

namespace {

using platform::fake;
using writes = std::vector<std::string>;

class ProgramEnd : public TestState {};

void open_progress_line() {
  set_overprint();
  write_formatted_line(output_channel::message, {text_piece("+"), integer_piece(1000, 10)});
}

TEST_F(ProgramEnd, EndProgramExitsWithZeroAndWritesNothing) {
  EXPECT_EQ(0, exit_status_of([] { end_program(); }));
  EXPECT_EQ("", fake().stdout_bytes);
  EXPECT_EQ("", fake().stderr_bytes);
}

TEST_F(ProgramEnd, EndProgramEndsAnOpenLine) {
  open_progress_line();
  EXPECT_EQ(0, exit_status_of([] { end_program(); }));
  EXPECT_EQ((writes{"      1000\r", "\n"}), fake().stdout_writes);
  EXPECT_FALSE(message_channel_connected());
}

TEST_F(ProgramEnd, IoErrorExitReportsOnStandardError) {
  static const struct {
    int number;
    int channel;
    const char* file;
    int code;
    const char* diagnostic;
  } cases[] = {
      {25, 2, "/w/d.ngdbin", 0,
       "zel_analyzer: severe (25): record number outside the allowed range, unit 2, file "
       "/w/d.ngdbin\n"},
      {28, 3, "/w/i.ngibin", platform::fake_io_error,
       "Input/output error\n"
       "zel_analyzer: severe (28): failure to close, unit 3, file /w/i.ngibin\n"},
      {38, 2, "/w/d.ngdbin", platform::fake_no_space,
       "No space left on device\n"
       "zel_analyzer: severe (38): error during write, unit 2, file /w/d.ngdbin\n"},
      {24, 5, "CONIN$", 0,
       "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    reset_test_state();
    EXPECT_EQ(c.number, exit_status_of([&] {
                io_error_exit(c.number, c.channel, c.file, platform::os_error{c.code});
              }));
    EXPECT_EQ(c.diagnostic, fake().stderr_bytes);
    EXPECT_EQ("", fake().stdout_bytes);
  }
}

// A result file failing during the search: the diagnostic goes to standard
// error, and standard output, which still works, gets the LF that leaves the
// last progress state on a line of its own.
TEST_F(ProgramEnd, IoErrorExitEndsTheOpenLine) {
  open_progress_line();
  EXPECT_EQ(38, exit_status_of([] {
              io_error_exit(38, 3, "i.ngibin", platform::os_error{platform::fake_io_error});
            }));
  EXPECT_EQ((writes{"      1000\r", "\n"}), fake().stdout_writes);
  EXPECT_FALSE(message_channel_connected());
}

// That last LF may fail too: the exit still ends with its own number and
// reports nothing more.
TEST_F(ProgramEnd, IoErrorExitIgnoresAFailingLastLf) {
  open_progress_line();
  fake().fail_stdout_write = 1;
  EXPECT_EQ(25, exit_status_of([] { io_error_exit(25, 2, "d.ngdbin"); }));
  EXPECT_EQ(
      "zel_analyzer: severe (25): record number outside the allowed range, unit 2, file "
      "d.ngdbin\n",
      fake().stderr_bytes);
}

// Result files that are open when the program ends, in a fresh directory.
class ProgramEndWithResultFiles : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    ASSERT_TRUE(open_result_file(dir_ + "/d.ngdbin", distance_channel, &distances_));
    ASSERT_TRUE(open_result_file(dir_ + "/i.ngibin", index_channel, &indices_));
    write_record(indices_, 1, 0.5f);
  }

  result_file distances_;
  result_file indices_;
};

TEST_F(ProgramEndWithResultFiles, EndProgramClosesThem) {
  EXPECT_EQ(0, exit_status_of([] { end_program(); }));
  EXPECT_FALSE(distances_.open);
  EXPECT_FALSE(indices_.open);
}

// Closing the files from the exit may fail in turn and call the exit again:
// that failure is reported too, the first one's number stays the status,
// and the exit does not go round again.
TEST_F(ProgramEndWithResultFiles, FailingCloseInsideTheExitIsReportedOnce) {
  fake().file_faults[dir_ + "/d.ngdbin"].refuse_close = true;
  EXPECT_EQ(38, exit_status_of([] {
              io_error_exit(38, index_channel, "i.ngibin",
                            platform::os_error{platform::fake_no_space});
            }));
  EXPECT_EQ(
      "No space left on device\n"
      "zel_analyzer: severe (38): error during write, unit 3, file i.ngibin\n"
      "Input/output error\n"
      "zel_analyzer: severe (28): failure to close, unit 2, file " +
          dir_ + "/d.ngdbin\n",
      fake().stderr_bytes);
  EXPECT_FALSE(distances_.open);
  EXPECT_FALSE(indices_.open);
  // The exit is over: the next one starts afresh.
  EXPECT_EQ(25, exit_status_of([] { io_error_exit(25, 2, "d.ngdbin"); }));
}

}  // namespace
