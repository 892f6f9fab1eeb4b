// placeholder: being written
#include "console/console_output.h"
#include <cstdlib>
void reset_console() {}
// The two overloads take the items as a brace list at the call site, or as a span over items
// already built.
void write_free_line(output_channel, std::initializer_list<free_item>) { std::abort(); }
void write_free_line(output_channel, std::span<const free_item>) { std::abort(); }
void write_formatted_line(output_channel, std::initializer_list<piece>, line_end) { std::abort(); }
void set_overprint() {}
void close_message_channel() {}
void end_open_line() {}
