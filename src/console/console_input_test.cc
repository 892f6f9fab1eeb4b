// The console input channel: the threshold reply and the file prompts,
// against scripted standard input.

#include "console/console_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "platform/platform_fake.h"

namespace {

using platform::fake;

// Each test starts from an empty scripted standard input and empty output buffers.
class ConsoleInput : public ::testing::Test {
 protected:
  // The input source is a static shared by every call, so without reset_console_input the rest of
  // a line buffered in one test would feed the next one.
  void SetUp() override {
    platform::reset_fake();
    reset_console();
    reset_console_input();
  }
};

// The status the program ends with, or -1 when the read returned.
int read_status_of(float* target) {
  // read_free_real ends the program through io_error_exit; the fake platform's exit throws
  // fake_exit instead of ending the process, and catching it turns the end into its status.
  try {
    read_free_real(target);
  } catch (const platform::fake_exit& end) {
    return end.status;
  }
  return -1;
}

TEST_F(ConsoleInput, ReadsTheReply) {
  // Each case gives the value before and after the read; T gives -1 and F gives 0, as the table
  // expects.
  static const struct {
    const char* script;
    float before;
    float after;
  } cases[] = {
      {"0.5 abc\n", -1.0f, 0.5f},  // the rest of the line is never looked at
      {"2\r\n", -1.0f, 2.0f},
      {",\n", -1.0f, -1.0f},  // a null value leaves the value
      {"/\n", 0.25f, 0.25f},  // so does a slash
      {"T\n", 7.0f, -1.0f},
      {"F\n", 7.0f, 0.0f},
      {"\n  \t\n0.0001\n", -1.0f, 0.0001f},  // Enter alone waits for the next line
  };
  // SetUp runs once per test, not once per case, so each case resets the fake and the shared
  // source itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    platform::reset_fake();
    reset_console_input();
    fake().stdin_script = c.script;
    float value = c.before;
    EXPECT_EQ(-1, read_status_of(&value));
    EXPECT_EQ(c.after, value);
    // A reply that is accepted writes no diagnostic.
    EXPECT_EQ("", fake().stderr_bytes);
  }
}

// A read takes only the first value of its line and drops the rest: 0.75 is never read, so the
// second read takes 1.5 from the next line.
TEST_F(ConsoleInput, NextReadStartsOnTheNextLine) {
  fake().stdin_script = "0.5 0.75\n1.5\n";
  float value = -1.0f;
  read_free_real(&value);
  read_free_real(&value);
  EXPECT_EQ(1.5f, value);
}

// The progress count is right-aligned in 10 columns (1000 after six blanks) and left open with a
// carriage return; the read then writes exactly one line end before it waits for the reply.
TEST_F(ConsoleInput, ReadEndsTheOpenProgressLineFirst) {
  set_overprint();
  write_formatted_line(output_channel::message, {text_piece("+"), integer_piece(1000, 10)});
  fake().stdin_script = "1\n";
  float value = -1.0f;
  read_free_real(&value);
  EXPECT_EQ((std::vector<std::string>{"      1000\r", "\n"}), fake().stdout_writes);
}

// 1E39 is beyond the range of a float, so it is a conversion error and not a syntax error; a line
// that starts with the byte 0x1A counts as the end of input, so the 0.5 after it is never read.
TEST_F(ConsoleInput, FailedReplyEndsTheProgram) {
  static const struct {
    const char* script;
    int stdin_error;
    int status;
    const char* diagnostic;
  } cases[] = {
      {"abc\n", 0, 59,
       "zel_analyzer: severe (59): syntax error in free-format input, unit 5, file CONIN$\n"},
      {"-\n", 0, 59,
       "zel_analyzer: severe (59): syntax error in free-format input, unit 5, file CONIN$\n"},
      {"1E39\n", 0, 64, "zel_analyzer: severe (64): input conversion error, unit 5, file CONIN$\n"},
      {"'0.5'\n", 0, 64,
       "zel_analyzer: severe (64): input conversion error, unit 5, file CONIN$\n"},
      {"", 0, 24, "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
      {"\n\n", 0, 24, "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
      {"\x1a\n0.5\n", 0, 24,
       "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
      {"\n", EIO, 39,
       "Input/output error\n"
       "zel_analyzer: severe (39): error during read, unit 5, file CONIN$\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    platform::reset_fake();
    reset_console_input();
    fake().stdin_script = c.script;
    // The error is set for the read made once the script is used up, so the diagnostic starts with
    // the system's text for EIO.
    fake().stdin_error = c.stdin_error;
    float value = -1.0f;
    EXPECT_EQ(c.status, read_status_of(&value));
    EXPECT_EQ(c.diagnostic, fake().stderr_bytes);
    // read_free_real stores into the target only on success, so every failed reply leaves -1.
    EXPECT_EQ(-1.0f, value);
    // Diagnostics go to standard error only.
    EXPECT_EQ("", fake().stdout_bytes);
  }
}

// Both CR LF and LF are stripped, an empty line is still a line, and a last line with no line end
// is returned; only after it does the read report the end.
TEST_F(ConsoleInput, ReadsPromptLinesWithoutTheirLineEnd) {
  fake().stdin_script = "/w/grid.zel\r\n\n/w/last";
  std::string line;
  EXPECT_TRUE(read_console_line(&line));
  EXPECT_EQ("/w/grid.zel", line);
  EXPECT_TRUE(read_console_line(&line));
  EXPECT_EQ("", line);
  EXPECT_TRUE(read_console_line(&line));
  EXPECT_EQ("/w/last", line);
  EXPECT_FALSE(read_console_line(&line));
}

}  // namespace
