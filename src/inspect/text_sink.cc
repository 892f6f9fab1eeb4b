// Standard output collected and written a megabyte at a time.

#include "inspect/text_sink.h"

void text_sink::flush() {
  if (!error_.failed() && !buffer_.empty()) error_ = platform::write_stdout(buffer_);
  buffer_.clear();
}

bool text_sink::finish(std::string* error) {
  flush();
  if (!error_.failed()) return true;
  *error = "cannot write to standard output: " + platform::error_text(error_);
  return false;
}

void report_error(std::string_view message) {
  std::string line = "zel_inspect: ";
  line.append(message);
  line += '\n';
  // Nothing is left to tell the user if standard error fails too.
  platform::write_stderr(line);
}
