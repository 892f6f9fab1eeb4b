// Rendering of console lines to bytes.

#include "io/console_line.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace {

constexpr std::size_t free_line_length = 80;
constexpr std::size_t integer_item_width = 12;
constexpr std::size_t real_item_width = 15;
// The fixed form of a real sits in the first 11 characters of its field and
// leaves the last 4 blank, so that a column of reals lines up whichever form
// each one takes.
constexpr std::size_t fixed_form_width = 11;

std::string right_aligned(std::string_view text, std::size_t width) {
  std::string field;
  if (text.size() < width) field.assign(width - text.size(), ' ');
  field.append(text);
  return field;
}

std::string decimal(std::int32_t value) {
  char digits[16];
  std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// The magnitude in scientific notation with significant_digits digits,
// rounded once from the float's exact binary value, ties to even (to_chars
// with a precision is exact, unlike a decimal shortest-form conversion).
// *mantissa receives the digits alone, *exponent the power of ten of the
// first one.
void scientific_digits(float magnitude, int significant_digits, std::string* mantissa,
                       int* exponent) {
  char text[64];
  std::to_chars_result result = std::to_chars(
      text, text + sizeof text, magnitude, std::chars_format::scientific, significant_digits - 1);
  std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
  std::size_t e = written.find('e');
  mantissa->clear();
  for (char c : written.substr(0, e)) {
    if (c != '.') mantissa->push_back(c);
  }
  std::string_view power = written.substr(e + 1);
  bool negative = power.front() == '-';
  power.remove_prefix(1);
  int value = 0;
  std::from_chars(power.data(), power.data() + power.size(), value);
  *exponent = negative ? -value : value;
}

std::string render_number(const free_item& item) {
  return item.kind == item_kind::integer ? render_integer_item(item.integer)
                                         : render_real_item(item.real);
}

// Builds free-format lines item by item. u of the rules is line.size().
class free_line_builder {
 public:
  void add_text(std::string_view text) {
    bool leading_pending = line_.empty();
    std::size_t needed = text.size() + (leading_pending || last_was_number_ ? 1 : 0);
    if (needed <= free_line_length - line_.size()) {
      // Two texts join with nothing between them.
      if (leading_pending || last_was_number_) line_.push_back(' ');
      line_.append(text);
    } else {
      if (!line_.empty()) end_line();
      // A text longer than a whole line continues on as many lines as it
      // needs, each with its own leading blank.
      std::size_t chunk = free_line_length - 1;
      line_.push_back(' ');
      line_.append(text.substr(0, chunk));
      for (std::size_t at = chunk; at < text.size(); at += chunk) {
        end_line();
        line_.push_back(' ');
        line_.append(text.substr(at, chunk));
      }
    }
    last_was_number_ = false;
  }

  void add_number(const std::string& field) {
    // A number never gets a blank of its own: the blanks of its field stand
    // for the leading blank at the start of a line.
    if (field.size() > free_line_length - line_.size()) end_line();
    line_.append(field);
    last_was_number_ = true;
  }

  std::vector<std::string> finish() {
    if (line_.empty()) line_.push_back(' ');
    end_line();
    return std::move(lines_);
  }

 private:
  void end_line() {
    lines_.push_back(std::move(line_));
    line_.clear();
    last_was_number_ = false;
  }

  std::vector<std::string> lines_;
  std::string line_;
  bool last_was_number_ = false;
};

}  // namespace

free_item text_item(std::string_view text) { return {.kind = item_kind::text, .text = text}; }

free_item integer_item(std::int32_t value) {
  return {.kind = item_kind::integer, .integer = value};
}

free_item real_item(float value) { return {.kind = item_kind::real, .real = value}; }

std::string render_integer_item(std::int32_t value) {
  return right_aligned(decimal(value), integer_item_width);
}

std::string render_real_item(float value) {
  if (value == 0.0f) return "  0.0000000E+00";
  std::string sign = value < 0.0f ? "-" : "";
  float magnitude = value < 0.0f ? -value : value;
  if (!(magnitude <= 3.4028235e38f)) {
    // Infinity or NaN: no value the program shows, but never garbage.
    char text[16];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return right_aligned(std::string_view(text, static_cast<std::size_t>(result.ptr - text)),
                         real_item_width);
  }

  // The form follows from r, the magnitude rounded to 7 digits: a value just
  // below a power of ten may round up into the other form.
  std::string digits;
  int exponent = 0;
  scientific_digits(magnitude, 7, &digits, &exponent);
  if (exponent >= -1 && exponent <= 6) {
    std::string fixed = sign;
    if (exponent == -1) {
      fixed += "0.";
      fixed += digits;
    } else {
      std::size_t before_point = static_cast<std::size_t>(exponent) + 1;
      fixed.append(digits, 0, before_point);
      fixed += '.';
      fixed.append(digits, before_point);
    }
    return right_aligned(fixed, fixed_form_width) + "    ";
  }

  scientific_digits(magnitude, 8, &digits, &exponent);
  std::string form = sign;
  form += digits[0];
  form += '.';
  form.append(digits, 1);
  form += exponent < 0 ? "E-" : "E+";
  int power = exponent < 0 ? -exponent : exponent;
  if (power < 10) form += '0';
  form += decimal(power);
  return right_aligned(form, real_item_width);
}

std::vector<std::string> layout_free_line(std::span<const free_item> items) {
  free_line_builder builder;
  for (const free_item& item : items) {
    if (item.kind == item_kind::text) {
      builder.add_text(item.text);
    } else {
      builder.add_number(render_number(item));
    }
  }
  return builder.finish();
}

piece text_piece(std::string_view text) { return {.kind = piece_kind::text, .text = text}; }

piece integer_piece(std::int32_t value, int width) {
  return {.kind = piece_kind::integer, .value = value, .width = width};
}

piece blanks_piece(int count) { return {.kind = piece_kind::blanks, .width = count}; }

std::string render_pieces(std::span<const piece> pieces) {
  std::string line;
  for (const piece& p : pieces) {
    std::size_t width = p.width > 0 ? static_cast<std::size_t>(p.width) : 0;
    switch (p.kind) {
      case piece_kind::text:
        line.append(p.text);
        break;
      case piece_kind::integer: {
        std::string number = decimal(p.value);
        if (number.size() > width) {
          line.append(width, '*');
        } else {
          line.append(right_aligned(number, width));
        }
        break;
      }
      case piece_kind::blanks:
        line.append(width, ' ');
        break;
    }
  }
  return line;
}

void format_into_buffer(std::span<char> buffer, std::span<const piece> pieces) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  std::string line = render_pieces(pieces);
  std::copy_n(line.begin(), std::min(line.size(), buffer.size()), buffer.begin());
}

std::string_view trim_trailing_blanks(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view()
                                         : trim_trailing_blanks(text.substr(first));
}
