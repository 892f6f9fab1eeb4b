// The output channels: which bytes reach standard output, in which writes.

#include "io/console_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_fake.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

namespace {

using platform::fake;
using writes = std::vector<std::string>;

class ConsoleOutput : public TestState {};

// The leading "+" is the control character in overprint mode and plain text otherwise; each number
// is padded to 10 columns, so 1000 and 52345 render as "      1000 /     52345".
void write_progress(std::int32_t i, std::int32_t count) {
  write_formatted_line(output_channel::message, {text_piece("+"), integer_piece(i, 10),
                                                 text_piece(" /"), integer_piece(count, 10)});
}

TEST_F(ConsoleOutput, WritesEachLineInOneWrite) {
  write_free_line(output_channel::default_output);
  // The blank and 22 characters plus 60 more come to 83, over 80, so the items are split over two
  // lines. Each line starts with a blank and goes out in its own write.
  write_free_line(output_channel::message,
                  {text_item("source  :  ZEL file = "), text_item(std::string(60, 'n'))});
  EXPECT_EQ((writes{" \r\n", " source  :  ZEL file = \r\n", " " + std::string(60, 'n') + "\r\n"}),
            fake().stdout_writes);
}

TEST_F(ConsoleOutput, PromptHasNoLineEnd) {
  const char* prompt = ">> stress difference threshold <positive, less than 2.0> = ? ";
  // With line_end::none the prompt goes out bare, and the reply line that follows is a separate
  // write.
  write_formatted_line(output_channel::message, {text_piece(prompt)}, line_end::none);
  write_free_line(output_channel::message, {text_item("x")});
  EXPECT_EQ((writes{prompt, " x\r\n"}), fake().stdout_writes);
}

TEST_F(ConsoleOutput, FormattedLineIsWrittenAsItIs) {
  // Outside overprint mode the first character is kept as text and CR LF is appended.
  write_formatted_line(output_channel::message, {text_piece(" ***** searching *****")});
  EXPECT_EQ(writes{" ***** searching *****\r\n"}, fake().stdout_writes);
}

TEST_F(ConsoleOutput, ProgressOverprintsThenCloseAndCompletion) {
  write_free_line(output_channel::message);
  set_overprint();
  // Both progress lines end in CR alone and leave line_open set. The close then writes the lone LF
  // as a write of its own and disconnects, and the next free line reconnects the channel in normal
  // mode.
  write_progress(1000, 52345);
  write_progress(3000, 52345);
  close_message_channel();
  EXPECT_FALSE(message_channel_connected());
  write_free_line(output_channel::message);
  EXPECT_TRUE(message_channel_connected());
  write_free_line(output_channel::message, {text_item("----- complete -----")});
  EXPECT_EQ((writes{" \r\n", "      1000 /     52345\r", "      3000 /     52345\r", "\n", " \r\n",
                    " ----- complete -----\r\n"}),
            fake().stdout_writes);
}

TEST_F(ConsoleOutput, ReconnectedChannelIsInNormalMode) {
  // The close clears overprint mode, so on the reconnected channel "+" stays as text and the line
  // ends with CR LF.
  set_overprint();
  close_message_channel();
  write_progress(1000, 2000);
  EXPECT_EQ(writes{"+      1000 /      2000\r\n"}, fake().stdout_writes);
}

TEST_F(ConsoleOutput, CloseWithoutProgressWritesNothing) {
  // No progress line has left a line open, so the close has no LF to write.
  set_overprint();
  close_message_channel();
  EXPECT_TRUE(fake().stdout_writes.empty());
}

TEST_F(ConsoleOutput, OpenLineIsEndedByASingleLfOfItsOwn) {
  static const struct {
    const char* what;
    void (*next_line)();
    const char* bytes;
  } cases[] = {
      {"free line on the default channel",
       [] { write_free_line(output_channel::default_output, {text_item("a")}); }, " a\r\n"},
      {"line without line end",
       [] {
         write_formatted_line(output_channel::default_output, {text_piece("?")}, line_end::none);
       },
       "?"},
      {"end_open_line", [] { end_open_line(); }, nullptr},
  };
  // Each case's next output must first write the LF that ends the open progress line. A null bytes
  // entry means the step adds nothing after that LF.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_state();
    set_overprint();
    write_progress(1000, 1500);
    c.next_line();
    writes expected{"      1000 /      1500\r", "\n"};
    if (c.bytes != nullptr) expected.push_back(c.bytes);
    EXPECT_EQ(expected, fake().stdout_writes);
    // The flag is cleared: nothing more goes before the next line.
    end_open_line();
    EXPECT_EQ(expected, fake().stdout_writes);
  }
}

TEST_F(ConsoleOutput, RefusedWriteEndsWith38) {
  static const struct {
    const char* what;
    void (*action)();
    const char* diagnostic;
  } cases[] = {
      {"default output channel", [] { write_free_line(output_channel::default_output); },
       "Broken pipe\nzel_analyzer: severe (38): error during write, unit -1, file CONOUT$\n"},
      {"message channel", [] { write_free_line(output_channel::message); },
       "Broken pipe\nzel_analyzer: severe (38): error during write, unit 6, file CONOUT$\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_state();
    // The refused write is the line's own write. The diagnostic gives the system's text first,
    // then error 38 with unit -1 or 6 and the console's name.
    fake().fail_stdout_write = 0;
    EXPECT_EQ(38, exit_status_of(c.action));
    EXPECT_EQ(c.diagnostic, fake().stderr_bytes);
  }
}

// Once standard output has refused a write, the exit that reports it must not
// try it again (to end the open line), nor report a second failure.
TEST_F(ConsoleOutput, RefusedWriteIsNotTriedAgain) {
  static const struct {
    const char* what;
    void (*failing)();
  } cases[] = {
      {"progress line", [] { write_progress(2000, 5000); }},
      {"the LF of the close", [] { close_message_channel(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_test_state();
    set_overprint();
    write_progress(1000, 5000);
    // The write after the first progress line is refused. A failed progress write sets
    // stdout_failed, so the exit writes no LF. A failed LF from the close has already cleared
    // line_open. Either way only two writes are tried and one diagnostic is given.
    fake().fail_stdout_write = 1;
    EXPECT_EQ(38, exit_status_of(c.failing));
    EXPECT_EQ(2, fake().stdout_write_count);
    EXPECT_EQ("Broken pipe\nzel_analyzer: severe (38): error during write, unit 6, file CONOUT$\n",
              fake().stderr_bytes);
  }
}

}  // namespace
