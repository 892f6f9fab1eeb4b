// placeholder: being written
#include "console/console_line.h"
#include <cstdlib>
// text_item sets no kind, so the item keeps the kind its default construction gives.
free_item text_item(std::string_view t) { free_item i; i.text = t; return i; }
// Each builder starts from a default value and sets only its kind and payload, leaving every other
// field at its default.
free_item integer_item(std::int32_t v) { free_item i; i.kind = item_kind::integer; i.integer = v; return i; }
free_item real_item(float v) { free_item i; i.kind = item_kind::real; i.real = v; return i; }
piece text_piece(std::string_view t) { piece p; p.text = t; return p; }
piece integer_piece(std::int32_t v, int w) { piece p; p.kind = piece_kind::integer; p.value = v; p.width = w; return p; }
piece blanks_piece(int n) { piece p; p.kind = piece_kind::blanks; p.width = n; return p; }
void format_into_buffer(std::span<char>, std::span<const piece>) { std::abort(); }
std::string_view trim_trailing_blanks(std::string_view t) { std::abort(); return t; }
