// The console's output channels on standard output.

#include "io/console_output.h"

#include <string>
#include <vector>

#include "io/open_units.h"
#include "io/program_end.h"

namespace {

console_unit& state = console();

int channel_number(output_channel channel) {
  return channel == output_channel::message ? message_channel_number : default_output_number;
}

// A write on a closed message channel connects it again, fresh.
void connect(output_channel channel) {
  if (channel != output_channel::message || state.message_connected) return;
  state.message_connected = true;
  state.message_overprint = false;
}

bool in_overprint(output_channel channel) {
  return channel == output_channel::message && state.message_overprint;
}

void write_complete_line(output_channel channel, std::string_view bytes) {
  end_open_line();
  std::string line(bytes);
  line += "\r\n";
  emit_bytes(channel_number(channel), line);
}

}  // namespace

void write_free_line(output_channel channel, std::initializer_list<free_item> items) {
  write_free_line(channel, std::span<const free_item>(items.begin(), items.size()));
}

// Free-format lines are written in normal mode on either channel: the
// program switches to overprint only for the progress lines, which are
// formatted, and a free line's leading blank is text, not a control
// character.
void write_free_line(output_channel channel, std::span<const free_item> items) {
  connect(channel);
  for (const std::string& line : layout_free_line(items)) write_complete_line(channel, line);
}

void write_formatted_line(output_channel channel, std::initializer_list<piece> pieces,
                          line_end end) {
  connect(channel);
  std::string line = render_pieces(std::span<const piece>(pieces.begin(), pieces.size()));
  if (in_overprint(channel) && !line.empty()) {
    char control = line.front();
    line.erase(0, 1);
    if (control == '+') {
      // CR alone: the next progress line overwrites this one. No LF goes
      // before it, or the lines would stack up instead.
      line += '\r';
      emit_bytes(channel_number(channel), line);
      state.line_open = true;
      state.line_open_channel = channel_number(channel);
      return;
    }
    // Any other control character asks for an ordinary new line.
  }
  if (end == line_end::cr_lf) {
    write_complete_line(channel, line);
  } else {
    // The prompt: the user's reply and its Enter end the line on screen.
    end_open_line();
    emit_bytes(channel_number(channel), line);
  }
}

void set_overprint() {
  connect(output_channel::message);
  state.message_overprint = true;
}

void close_message_channel() { end_on_failure(close_message_unit()); }

bool message_channel_connected() { return state.message_connected; }

void end_open_line() { end_on_failure(end_console_line()); }

void emit_bytes(int channel, std::string_view bytes) {
  end_on_failure(write_console(channel, bytes));
}
