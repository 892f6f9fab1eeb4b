// The console input channel: the threshold reply, the prompt lines and the
// pause, against scripted standard input.

#include "io/console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/console_output.h"
#include "platform/platform_fake.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

namespace {

using platform::fake;
using writes = std::vector<std::string>;

// Must match the program's pause notice byte for byte; each pass of the pause loop writes it once.
const std::string notice =
    "Program paused. Type a command and press Enter to run it, or press Enter alone to "
    "continue.\n";

// Leaves an overprinted progress line open: its write ends in '\r' with no line end, which a read
// or a pause must close first.
void open_progress_line() {
  set_overprint();
  write_formatted_line(output_channel::message, {text_piece("+"), integer_piece(1000, 10)});
}

class ConsoleInput : public TestState {};

// The status the program ends with, or -1 when the read returned.
int read_status_of(float* target) {
  // exit_status_of runs the read; a read that returns normally gives -1, one that ends the program
  // gives its status.
  return exit_status_of([target] { read_free_real(target); });
}

TEST_F(ConsoleInput, ReadsTheReply) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case starts from fresh state, so no script sees what an earlier read left behind.
    reset_test_state();
    fake().stdin_script = c.script;
    float value = c.before;
    EXPECT_EQ(-1, read_status_of(&value));
    EXPECT_EQ(c.after, value);
    // A good reply writes nothing to standard error.
    EXPECT_EQ("", fake().stderr_bytes);
  }
}

// The second read gets 1.5, not 0.75: what is left of a line after its value is dropped.
TEST_F(ConsoleInput, NextReadStartsOnTheNextLine) {
  fake().stdin_script = "0.5 0.75\n1.5\n";
  float value = -1.0f;
  read_free_real(&value);
  read_free_real(&value);
  EXPECT_EQ(1.5f, value);
}

TEST_F(ConsoleInput, ReadEndsTheOpenProgressLineFirst) {
  set_overprint();
  write_formatted_line(output_channel::message, {text_piece("+"), integer_piece(1000, 10)});
  fake().stdin_script = "1\n";
  float value = -1.0f;
  read_free_real(&value);
  // The progress line is closed with a bare "\n" before anything is read.
  EXPECT_EQ((std::vector<std::string>{"      1000\r", "\n"}), fake().stdout_writes);
}

// The case starting with byte 0x1A ends input although a value follows; with an injected read
// failure the platform's error text comes as its own line before the diagnostic.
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
      // A CR ends a line only before a LF.
      {"0.5\r", 0, 59,
       "zel_analyzer: severe (59): syntax error in free-format input, unit 5, file CONIN$\n"},
      {"1E39\n", 0, 64, "zel_analyzer: severe (64): input conversion error, unit 5, file CONIN$\n"},
      {"'0.5'\n", 0, 64,
       "zel_analyzer: severe (64): input conversion error, unit 5, file CONIN$\n"},
      {"", 0, 24, "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
      {"\n\n", 0, 24, "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
      {"\x1a\n0.5\n", 0, 24,
       "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n"},
      {"\n", platform::fake_io_error, 39,
       "Input/output error\n"
       "zel_analyzer: severe (39): error during read, unit 5, file CONIN$\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    reset_test_state();
    fake().stdin_script = c.script;
    fake().stdin_error = c.stdin_error;
    float value = -1.0f;
    EXPECT_EQ(c.status, read_status_of(&value));
    EXPECT_EQ(c.diagnostic, fake().stderr_bytes);
    // A failed reply changes neither the value nor standard output.
    EXPECT_EQ(-1.0f, value);
    EXPECT_EQ("", fake().stdout_bytes);
  }
}

// Each pass writes the notice once, so notices are the commands run plus one; an empty script ends
// the pause at the first read.
TEST_F(ConsoleInput, PauseEndsAtEnterOrEndOfInput) {
  static const struct {
    const char* script;
    std::vector<std::string> commands;
    int notices;
  } cases[] = {
      {"\n", {}, 1},
      {"\r\n", {}, 1},
      {"", {}, 1},  // nobody to answer: as Enter
      {"dir /w\r\n\n", {"dir /w\r\n"}, 2},
      {"ls\necho done\n", {"ls\n", "echo done\n"}, 3},  // then the end of input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    reset_test_state();
    fake().stdin_script = c.script;
    pause_program();
    EXPECT_EQ(c.commands, fake().commands);
    // writes(n, notice) is n copies of the notice, one write each.
    EXPECT_EQ(writes(static_cast<std::size_t>(c.notices), notice), fake().stdout_writes);
  }
}

TEST_F(ConsoleInput, PauseRunsAtMost1024BytesOfALine) {
  // The other 476 bytes of the long line are never run as a command; an Enter alone then ends the
  // pause.
  fake().stdin_script = std::string(1500, 'x') + "\n" + "\n";
  pause_program();
  EXPECT_EQ(std::vector<std::string>{std::string(1024, 'x')}, fake().commands);
}

TEST_F(ConsoleInput, PauseStartsBelowAnOpenLine) {
  open_progress_line();
  fake().stdin_script = "\n";
  pause_program();
  // The open line is closed before the notice is written.
  EXPECT_EQ((writes{"      1000\r", "\n", notice}), fake().stdout_writes);
}

}  // namespace
