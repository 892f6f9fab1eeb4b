// The ends of the program.

#include "console/program_end.h"

#include <cstddef>
#include <string>

#include "console/console_input.h"
#include "console/console_output.h"
#include "model/text_source.h"
#include "search/result_file.h"

namespace {

// A console delivers one typed line per read; 1024 bytes is more than any
// command a user types at the pause.
constexpr std::size_t pause_read_capacity = 1024;

constexpr std::string_view pause_notice =
    "Program paused. Type a command and press Enter to run it, or press Enter alone to "
    "continue.\n";

std::string_view error_description(int error_number) {
  switch (error_number) {
    case error_end_of_file:
      return "end of file during read";
    case error_record_number:
      return "record number outside the allowed range";
    case error_close:
      return "failure to close";
    case error_write:
      return "error during write";
    case error_read:
      return "error during read";
    case error_syntax:
      return "syntax error in free-format input";
    case error_conversion:
      return "input conversion error";
    default:
      return "input/output error";
  }
}

// The status of the fatal exit under way, 0 when none is. Closing the
// result files may itself fail and come back here; that second failure is
// reported and the process ends at once with the first one's number, instead
// of closing again and again.
int exit_under_way = 0;

// Clears exit_under_way when the exit is left: only the test platform's
// exit_process ever returns (by throwing), and the next test needs a clean
// state.
struct exit_marker {
  explicit exit_marker(int status) { exit_under_way = status; }
  ~exit_marker() { exit_under_way = 0; }
  exit_marker(const exit_marker&) = delete;
  exit_marker& operator=(const exit_marker&) = delete;
};

// Standard error is the last place left to say anything, so a failure to
// write there is not reported anywhere.
void write_diagnostic(int error_number, int channel_number, std::string_view file_name,
                      platform::os_error os) {
  if (os.failed()) {
    std::string description = platform::error_text(os);
    description += '\n';
    platform::write_stderr(description);
  }
  std::string line = "zel_analyzer: severe (";
  line += std::to_string(error_number);
  line += "): ";
  line += error_description(error_number);
  line += ", unit ";
  line += std::to_string(channel_number);
  line += ", file ";
  line += file_name;
  line += '\n';
  platform::write_stderr(line);
}

}  // namespace

void pause_program() {
  end_open_line();
  for (;;) {
    emit_bytes(default_output_number, pause_notice);
    // Zeroed before every read, with one byte more than a read can fill, so
    // that what was typed is always a terminated command line.
    char typed[pause_read_capacity + 1] = {};
    std::size_t got = read_raw_line(console_source(), typed, pause_read_capacity);
    // At the end of input nobody can answer: go on as if Enter was pressed.
    if (got == 0) return;
    if (typed[0] == '\r' || typed[0] == '\n') return;
    platform::run_command(typed);
  }
}

void end_program() {
  if (message_channel_connected()) close_message_channel();
  close_open_result_files();
  platform::exit_process(0);
}

void io_error_exit(int error_number, int channel_number, std::string_view file_name,
                   platform::os_error os) {
  if (exit_under_way != 0) {
    write_diagnostic(error_number, channel_number, file_name, os);
    platform::exit_process(exit_under_way);
  }
  exit_marker marker(error_number);
  // Both output channels write to standard output, so a line left open by
  // the progress count never needs ending on standard error first.
  write_diagnostic(error_number, channel_number, file_name, os);
  close_console_after_error();
  close_open_result_files();
  platform::exit_process(error_number);
}
