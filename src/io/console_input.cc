// The console input channel.

#include "io/console_input.h"

#include <cstddef>

#include "io/console_output.h"
#include "io/program_end.h"
#include "model/free_format.h"
#include "platform/platform.h"

namespace {

// A console delivers one typed line per read; 1024 bytes is more than any
// command a user types at the pause.
constexpr std::size_t pause_read_capacity = 1024;

constexpr std::string_view pause_notice =
    "Program paused. Type a command and press Enter to run it, or press Enter alone to "
    "continue.\n";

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
