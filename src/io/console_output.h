// The console's two output channels: the default output channel and the
// message channel, both writing to standard output. Every line goes to the
// operating system in one write at the moment it is complete; a write that
// the system refuses ends the program with error number 38.
//
// The console keeps one piece of state, in the table of open units:
// line_open, set while an overprinted progress line has ended with a CR
// alone. The next line end, read, close or pause first writes the single LF
// that moves below it.

#ifndef ZEL_IO_CONSOLE_OUTPUT_H
#define ZEL_IO_CONSOLE_OUTPUT_H

#include <initializer_list>
#include <span>

#include "io/console_line.h"

enum class output_channel { default_output, message };

// The channel numbers that diagnostics name.
constexpr int default_output_number = -1;
constexpr int message_channel_number = 6;

enum class line_end { cr_lf, none };

// Writes items as one or more free-format lines (more than one only when
// they do not fit in 80 characters). No items: a line holding one blank.
void write_free_line(output_channel channel, std::initializer_list<free_item> items = {});
void write_free_line(output_channel channel, std::span<const free_item> items);

// Writes one formatted line. In overprint mode the first character of the
// rendered line is the control character: "+" writes the rest followed by a
// single CR, leaves line_open set, and writes no LF before it.
void write_formatted_line(output_channel channel, std::initializer_list<piece> pieces,
                          line_end end = line_end::cr_lf);

// Switches the message channel to overprint mode; writes nothing.
void set_overprint();

// Ends an open line and disconnects the message channel; the next write on
// it connects it again in normal mode.
void close_message_channel();

// True while the message channel is connected.
bool message_channel_connected();

// When line_open is set: writes the single LF that ends the open line and
// clears it. Used by the read, the pause and the end.
void end_open_line();

// Writes bytes to standard output as one write, ending the program with
// error number 38 on the given channel when the system refuses them.
void emit_bytes(int channel_number, std::string_view bytes);

#endif  // ZEL_IO_CONSOLE_OUTPUT_H
