// The fatal error report.

#include "run/error_stop.h"

#include <array>

#include "io/console_input.h"
#include "io/console_line.h"
#include "io/console_output.h"
#include "io/program_end.h"

void error_stop(grid_points& points, std::string_view subprogram, std::string_view message,
                std::optional<std::int32_t> line_number) {
  // The points are released before anything is written, so the report needs none of them.
  free_points(points);

  std::string heading = "  Error in the subprogram ";
  heading += subprogram;
  write_free_line(output_channel::default_output);
  write_free_line(output_channel::default_output, {text_item(heading)});
  write_free_line(output_channel::default_output);

  // The message line is laid out in a fixed 200-character buffer, and the whole buffer is written
  // with its trailing blanks cut; the message is cut of its own blanks first.
  std::array<char, 200> buffer;
  std::string_view text = trim_trailing_blanks(message);
  if (line_number) {
    format_into_buffer(buffer,
                       {{blanks_piece(2), text_piece(text), integer_piece(*line_number, 10)}});
  } else {
    format_into_buffer(buffer, {{blanks_piece(2), text_piece(text)}});
  }
  write_free_line(
      output_channel::default_output,
      {text_item(trim_trailing_blanks(std::string_view(buffer.data(), buffer.size())))});
  write_free_line(output_channel::default_output, {text_item("  Execution terminated.")});

  // The pause comes before the end so that the report can be read first.
  pause_program();
  end_program();
}
