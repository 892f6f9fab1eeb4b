// Rendering of console lines to bytes: the free-format line with its text,
// integer and real items and its 80-column layout, and the formatted line of
// literal pieces and fixed-width fields. Pure: nothing here writes.

#ifndef ZEL_IO_CONSOLE_LINE_H
#define ZEL_IO_CONSOLE_LINE_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Free-format items --------------------------------------------------------

enum class item_kind { text, integer, real };

struct free_item {
  item_kind kind = item_kind::text;
  std::string_view text = {};
  std::int32_t integer = 0;
  float real = 0.0f;
};

free_item text_item(std::string_view text);
free_item integer_item(std::int32_t value);
free_item real_item(float value);

// The 12-character field of an integer item: right-aligned, '-' directly
// before the first digit.
std::string render_integer_item(std::int32_t value);

// The 15-character field of a real item: 7 significant digits in the fixed
// form for 0.1 <= |r| < 10^7 (right-aligned in 11 characters, then 4
// blanks), otherwise 8 significant digits in the exponent form
// d.dddddddE+xx; rounded correctly from the float's exact value, ties to
// even. Zero of either sign is "  0.0000000E+00".
std::string render_real_item(float value);

// Lays items out into free-format lines of at most 80 characters, each with
// its leading blank, and returns the lines' bytes without their line ends.
// An empty item list gives one line holding a single blank.
std::vector<std::string> layout_free_line(std::span<const free_item> items);

// ---- Formatted pieces -----------------------------------------------------------

enum class piece_kind { text, integer, blanks };

struct piece {
  piece_kind kind = piece_kind::text;
  std::string_view text = {};  // text: written whole, trailing blanks included
  std::int32_t value = 0;      // integer: the value
  int width = 0;               // integer: field width; blanks: their number
};

piece text_piece(std::string_view text);
piece integer_piece(std::int32_t value, int width);
piece blanks_piece(int count);

// The concatenation of the pieces. An integer that does not fit its field
// is shown as width asterisks.
std::string render_pieces(std::span<const piece> pieces);

// Fills buffer with blanks, then places the pieces from its first character
// on; what does not fit is cut off.
void format_into_buffer(std::span<char> buffer, std::span<const piece> pieces);

// text without its trailing blanks.
std::string_view trim_trailing_blanks(std::string_view text);

// text without its leading and trailing blanks.
std::string_view trim_blanks(std::string_view text);

#endif  // ZEL_IO_CONSOLE_LINE_H
