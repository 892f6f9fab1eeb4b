// The console input channel.

#include "console/console_input.h"

#include "console/console_output.h"
#include "console/program_end.h"
#include "model/free_format.h"

namespace {

text_source& shared_source() {
  static text_source source = stdin_source();
  return source;
}

}  // namespace

text_source& console_source() { return shared_source(); }

void reset_console_input() { shared_source() = stdin_source(); }

void read_free_real(float* target) {
  // The reply is typed below the last progress state, not over it.
  end_open_line();
  text_source& source = console_source();
  // A null value or a slash leaves the field alone, so it starts as the
  // caller's value.
  float value = *target;
  switch (read_real_fields(source, &value, 1)) {
    case read_status::ok:
      *target = value;
      return;
    case read_status::invalid_value:
      io_error_exit(error_syntax, console_input_number, console_input_name);
    case read_status::conversion_error:
    case read_status::quoted_text:
      io_error_exit(error_conversion, console_input_number, console_input_name);
    case read_status::end_of_input:
      io_error_exit(error_end_of_file, console_input_number, console_input_name);
    case read_status::read_error:
      io_error_exit(error_read, console_input_number, console_input_name, source.error);
  }
}

bool read_console_line(std::string* line) {
  end_open_line();
  // A file name longer than a path can be is refused anyway: no need to
  // keep more of a runaway line than this.
  constexpr std::size_t kept_reply = 64 * 1024;
  return read_line(console_source(), line, kept_reply);
}
