// The ends of the program.

#include "io/program_end.h"

#include <string>

namespace {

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

void end_program() {
  if (console().message_connected) end_on_failure(close_message_unit());
  end_on_failure(close_all_result_files());
  platform::exit_process(0);
}

void io_error_exit(int error_number, int channel_number, std::string_view file_name,
                   platform::os_error os) {
  // Both output channels write to standard output, so a line left open by
  // the progress count never needs ending on standard error first.
  write_diagnostic(error_number, channel_number, file_name, os);
  drop_console_after_failure();
  // Closing the result files may fail in turn: that failure is reported
  // too, and the first one's number stays the status.
  const unit_failure closing = close_all_result_files();
  if (closing.failed()) {
    write_diagnostic(closing.error_number, closing.channel, closing.name, closing.os);
  }
  platform::exit_process(error_number);
}

void io_error_exit(const unit_failure& failure) {
  io_error_exit(failure.error_number, failure.channel, failure.name, failure.os);
}

void end_on_failure(const unit_failure& failure) {
  if (failure.failed()) io_error_exit(failure);
}
