// Free-format input.
//
// The reader works in one pass over the bytes and keeps a bounded state
// whatever it is given: a value may be gigabytes long (a hostile or broken
// file), so a number keeps at most max_digits significant digits, a sticky
// mark for nonzero digits beyond them, and a saturating exponent. Nothing
// else of a value is stored.

#include "model/free_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Enough digits to round every decimal correctly to a double (the longest
// exact decimal of a point halfway between two doubles has 767 significant
// digits), and so to a float.
constexpr int max_digits = 800;

// Exponents beyond this are all the same to the conversion; the cap keeps
// the arithmetic of an endless exponent string from overflowing.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;

// The bytes of the source, read through a local cursor: the hot loops then
// touch only two pointers, and the source is brought up to date when the
// buffer runs out and when the read ends.
struct cursor {
  text_source& source;
  const char* next;
  const char* last;

  explicit cursor(text_source& s)
      : source(s), next(s.buffer.get() + s.begin), last(s.buffer.get() + s.end) {}

  // The next byte, or -1 at the end of the input or after a failed read.
  int peek() { return next != last ? static_cast<unsigned char>(*next) : peek_refill(); }

  // Takes the byte that peek returned; only after a peek that gave one.
  void take() { ++next; }

  void sync() { source.begin = static_cast<std::size_t>(next - source.buffer.get()); }

  // Whether the input ended because the system failed to read it.
  bool read_failed() const { return source.error.failed(); }

  // Why the input ended: the system's failure or the plain end.
  read_status end_status() const {
    return read_failed() ? read_status::read_error : read_status::end_of_input;
  }

  int peek_refill() {
    sync();
    // Taken from the source whether or not the refill succeeds: at the end
    // of the input the source starts over at the buffer's beginning, and a
    // cursor left where it was would hand the source an offset beyond its
    // end at the next sync, so that a later read took stale bytes of an
    // earlier block as input.
    const bool more = refill(source);
    next = source.buffer.get() + source.begin;
    last = source.buffer.get() + source.end;
    return more ? static_cast<unsigned char>(*next) : -1;
  }
};

// The bytes of one line held in memory, read by the same number scanner:
// its end is the end of the line's bytes, never a failed read.
struct span_cursor {
  const char* next;
  const char* last;

  int peek() const { return next != last ? static_cast<unsigned char>(*next) : -1; }
  void take() { ++next; }
  bool read_failed() const { return false; }
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_exponent_letter(int c) {
  switch (c) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'Q':
    case 'q':
      return true;
    default:
      return false;
  }
}

bool is_truth_letter(int c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// A decimal number as digits x 10^exponent, with the leading zeros left
// out. digits[] is left uninitialised: only digit_count of it is used.
struct decimal {
  bool negative;
  bool real_form;        // written with a decimal point or an exponent
  bool dropped_nonzero;  // nonzero digits beyond max_digits were dropped
  int digit_count;
  std::uint64_t leading;  // the value of the first min(digit_count, 19) digits
  std::int64_t exponent;
  char digits[max_digits];
};

// One value as the reader found it: a number, a truth value or a run of
// null values, repeated `repeat` times.
struct item {
  std::int32_t repeat = 1;
  bool null = false;
  bool took_comma = false;  // the r*, form used up the comma after it
  bool truth = false;
  bool truth_value = false;
  decimal number;
};

// Where a number may end: before a blank, tab, comma, slash, closing
// parenthesis or the line end. A CR directly after a number spoils it
// unless it is the CR of a CR LF line end. A CR as the last byte of the
// input spoils it too: alone, a CR ends no line (a file of CR-ended lines
// is one line), so the last line must not read as if it ended there.
template <typename Cursor>
read_status end_of_number(Cursor& in) {
  const int c = in.peek();
  switch (c) {
    case ' ':
    case '\t':
    case ',':
    case '/':
    case ')':
    case '\n':
      return read_status::ok;
    case '\r': {
      in.take();
      const int after = in.peek();
      if (after == '\n') return read_status::ok;
      // A failed read may have kept the LF back: that failure is the report.
      if (after < 0 && in.read_failed()) return read_status::read_error;
      return read_status::invalid_value;
    }
    case -1:
      return in.read_failed() ? read_status::read_error : read_status::ok;
    default:
      return read_status::invalid_value;
  }
}

void add_digit(decimal* d, int c, bool after_point) {
  const int v = c - '0';
  if (d->digit_count == 0 && v == 0) {
    if (after_point) --d->exponent;
    return;
  }
  if (d->digit_count < max_digits) {
    if (d->digit_count < 19) d->leading = d->leading * 10 + static_cast<std::uint64_t>(v);
    d->digits[d->digit_count++] = static_cast<char>(c);
    if (after_point) --d->exponent;
    return;
  }
  if (v != 0) d->dropped_nonzero = true;
  if (!after_point) ++d->exponent;
}

// Reads a number from its first byte (a sign, a digit, or the byte after a
// leading decimal point when point_taken). When star is given, a string of
// digits followed by '*' stops there with *star set: a repeat count.
template <typename Cursor>
read_status scan_number(Cursor& in, decimal* d, bool point_taken, bool* star) {
  d->negative = false;
  d->real_form = point_taken;
  d->dropped_nonzero = false;
  d->digit_count = 0;
  d->leading = 0;
  d->exponent = 0;

  bool point = point_taken;
  bool signed_value = false;
  bool any_digit = false;
  int c = in.peek();
  if (!point && (c == '+' || c == '-')) {
    signed_value = true;
    d->negative = c == '-';
    in.take();
    c = in.peek();
  }
  for (;; c = in.peek()) {
    if (is_digit(c)) {
      add_digit(d, c, point);
      any_digit = true;
      in.take();
    } else if (c == '.') {
      if (point) return read_status::invalid_value;
      point = true;
      d->real_form = true;
      in.take();
    } else {
      break;
    }
  }
  if (!any_digit) return read_status::invalid_value;

  bool exponent_negative = false;
  bool need_digit = false;
  if (is_exponent_letter(c)) {
    d->real_form = true;
    in.take();
    c = in.peek();
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      need_digit = true;
      in.take();
      c = in.peek();
    }
  } else if (c == '+' || c == '-') {
    // 1.5-3: the sign itself opens the exponent.
    d->real_form = true;
    exponent_negative = c == '-';
    need_digit = true;
    in.take();
    c = in.peek();
  } else if (c == '*') {
    if (star == nullptr || signed_value || point) return read_status::invalid_value;
    *star = true;
    return read_status::ok;
  } else {
    return end_of_number(in);
  }

  std::int64_t written = 0;
  for (; is_digit(c); c = in.peek()) {
    written = std::min(written * 10 + (c - '0'), exponent_cap);
    need_digit = false;
    in.take();
  }
  if (need_digit) return read_status::invalid_value;
  d->exponent += exponent_negative ? -written : written;
  return end_of_number(in);
}

// A truth value: only its first letter counts, the rest up to the next
// separator is passed over unread.
void scan_truth(cursor& in, int letter, item* it) {
  it->truth = true;
  it->truth_value = letter == 'T' || letter == 't';
  for (int c = in.peek();; c = in.peek()) {
    switch (c) {
      case ' ':
      case '\t':
      case ',':
      case '/':
      case ')':
      case '\r':
      case '\n':
      case -1:
        return;
      default:
        in.take();
    }
  }
}

read_status scan_value(cursor& in, item* it, bool* star) {
  const int c = in.peek();
  if (is_digit(c) || c == '+' || c == '-') return scan_number(in, &it->number, false, star);
  if (is_truth_letter(c)) {
    in.take();
    scan_truth(in, c, it);
    return read_status::ok;
  }
  if (c == '.') {
    in.take();
    const int after = in.peek();
    if (is_truth_letter(after)) {
      in.take();
      scan_truth(in, after, it);
      return read_status::ok;
    }
    return scan_number(in, &it->number, true, nullptr);
  }
  if (c == '\'' || c == '"') return read_status::quoted_text;
  if (c < 0) return in.end_status();
  // '(' and ')' included: pairs in parentheses are no part of this format.
  return read_status::invalid_value;
}

// The count of a repeat, read like an integer value; zero or a signed
// count would be a repeat of nothing and is refused.
read_status repeat_count(const decimal& d, std::int32_t* count) {
  if (d.digit_count == 0) return read_status::invalid_value;
  if (d.digit_count > 10 || d.leading > static_cast<std::uint64_t>(INT32_MAX)) {
    return read_status::conversion_error;
  }
  *count = static_cast<std::int32_t>(d.leading);
  return read_status::ok;
}

// One item: a value, r*v, or r* (r null values).
read_status scan_item(cursor& in, item* it) {
  bool star = false;
  read_status status = scan_value(in, it, &star);
  if (status != read_status::ok || !star) return status;
  status = repeat_count(it->number, &it->repeat);
  if (status != read_status::ok) return status;
  in.take();  // the '*'
  switch (in.peek()) {
    case ',':
      it->took_comma = true;
      [[fallthrough]];
    case ' ':
    case '\t':
    case '\r':
      in.take();
      [[fallthrough]];
    case '\n':
    case '/':
    case ')':
      it->null = true;
      return read_status::ok;
    case -1:
      it->null = true;
      return in.read_failed() ? read_status::read_error : read_status::ok;
    default:
      return scan_value(in, it, nullptr);
  }
}

// The digits of d as "ddd...e<exponent>" for strtof and strtod. The sticky
// '1' stands for the dropped digits: it lies strictly between the kept
// digits and the next number of as many digits, and no rounding boundary
// does, so the rounding is that of the full digit string.
void normalised_text(const decimal& d, char* text, std::size_t size) {
  std::int64_t exponent = d.exponent;
  int n = d.digit_count;
  std::copy(d.digits, d.digits + n, text);
  if (d.dropped_nonzero) {
    text[n++] = '1';
    --exponent;
  }
  text[n++] = 'e';
  const std::to_chars_result end = std::to_chars(text + n, text + size - 1, exponent);
  *end.ptr = '\0';
}

constexpr std::size_t text_size = max_digits + 32;

// The number's magnitude: digits x 10^exponent lies in [10^(m-1), 10^m).
std::int64_t magnitude(const decimal& d) { return d.digit_count + d.exponent; }

read_status to_float(const decimal& d, float* out) {
  const float sign = d.negative ? -1.0f : 1.0f;
  if (d.digit_count == 0) {
    *out = sign * 0.0f;
    return read_status::ok;
  }
  // Exact operands and one IEEE operation: the quotient or product is the
  // correctly rounded value. Covers the numbers of an ordinary file.
  static constexpr float powers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  if (!d.dropped_nonzero && d.digit_count <= 8 && d.leading <= (1u << 24) && d.exponent >= -10 &&
      d.exponent <= 10) {
    const float m = static_cast<float>(d.leading);
    const float value = d.exponent < 0 ? m / powers[-d.exponent] : m * powers[d.exponent];
    *out = sign * value;
    return read_status::ok;
  }
  if (magnitude(d) > 39) return read_status::conversion_error;  // >= 1e39
  if (magnitude(d) < -45) {  // < 1e-46, below half the least subnormal
    *out = sign * 0.0f;
    return read_status::ok;
  }
  char text[text_size];
  normalised_text(d, text, sizeof text);
  // strtof rounds correctly (ties to even) and gives subnormals; its ERANGE
  // for those is no error here, only an infinite result is.
  const float value = std::strtof(text, nullptr);
  if (std::isinf(value)) return read_status::conversion_error;
  *out = sign * value;
  return read_status::ok;
}

read_status to_int32(const decimal& d, std::int32_t* out) {
  if (!d.real_form) {
    if (d.digit_count > 10) return read_status::conversion_error;
    const std::int64_t magnitude_value = static_cast<std::int64_t>(d.leading);
    const std::int64_t value = d.negative ? -magnitude_value : magnitude_value;
    if (value < INT32_MIN || value > INT32_MAX) return read_status::conversion_error;
    *out = static_cast<std::int32_t>(value);
    return read_status::ok;
  }
  // A real form: the nearest double, truncated toward zero.
  if (d.digit_count == 0 || magnitude(d) < -1) {  // below 0.1
    *out = 0;
    return read_status::ok;
  }
  if (magnitude(d) > 10) return read_status::conversion_error;  // >= 1e10
  char text[text_size];
  normalised_text(d, text, sizeof text);
  double value = std::trunc(std::strtod(text, nullptr));
  if (d.negative) value = -value;
  if (value < -2147483648.0 || value > 2147483647.0) return read_status::conversion_error;
  *out = static_cast<std::int32_t>(value);
  return read_status::ok;
}

read_status convert(const item& it, float* out) {
  if (it.truth) {
    *out = it.truth_value ? -1.0f : 0.0f;
    return read_status::ok;
  }
  return to_float(it.number, out);
}

read_status convert(const item& it, std::int32_t* out) {
  if (it.truth) {
    *out = it.truth_value ? -1 : 0;
    return read_status::ok;
  }
  return to_int32(it.number, out);
}

// At the start of a line: a line of the single byte 0x1A ends the input.
// Any other 0x1A stands where a value would start, so it is invalid.
read_status line_start(cursor& in) {
  if (in.peek() != 0x1A) return read_status::ok;
  in.take();
  int c = in.peek();
  if (c == '\r') {
    in.take();
    c = in.peek();
  }
  if (c == '\n' || c < 0) return in.end_status();
  return read_status::invalid_value;
}

template <typename T>
read_status scan_fields(cursor& in, T* targets, int count) {
  int field = 0;
  // Before the first value every comma is a null value; after a value the
  // first comma is only a separator.
  bool comma_separates = false;
  read_status status = line_start(in);
  if (status != read_status::ok) return status;
  for (;;) {
    const int c = in.peek();
    switch (c) {
      case ' ':
      case '\t':
      case '\r':
        in.take();
        continue;
      case '\n':
        in.take();
        status = line_start(in);
        if (status != read_status::ok) return status;
        continue;
      case ',':
        in.take();
        if (comma_separates) {
          comma_separates = false;
        } else if (++field == count) {
          return read_status::ok;
        }
        continue;
      case '/':
        return read_status::ok;
      case -1:
        return in.end_status();
      default:
        break;
    }
    item it;
    status = scan_item(in, &it);
    if (status != read_status::ok) return status;
    // Copies beyond the fields of this read are dropped, so a count of two
    // billion costs no more than the fields it fills.
    const int copies = static_cast<int>(std::min<std::int64_t>(it.repeat, count - field));
    if (!it.null) {
      T value;
      status = convert(it, &value);
      if (status != read_status::ok) return status;
      std::fill_n(targets + field, copies, value);
    }
    field += copies;
    if (field == count) return read_status::ok;
    comma_separates = !it.took_comma;
  }
}

template <typename T>
read_status read_fields(text_source& source, T* targets, int count) {
  cursor in(source);
  const read_status status = count > 0 ? scan_fields(in, targets, count) : read_status::ok;
  in.sync();
  // The rest of the last line used is never looked at.
  if (status == read_status::ok) skip_line(source);
  return status;
}

// The numbers of an ordinary file, "-12.345" and the like, in one pass:
// a sign, at most eight significant digits (2^24 at most) with or without
// a point, and no exponent, which is exactly the quotient or product of two exact floats
// that to_float takes for them, with the same sign of zero. False, with
// nothing taken, for any other number, which the full scanner then reads.
bool scan_short_number(span_cursor& in, float* value) {
  const char* at = in.next;
  const char* const last = in.last;
  bool negative = false;
  if (at != last && (*at == '+' || *at == '-')) negative = *at++ == '-';
  std::uint32_t leading = 0;
  int digits = 0;  // significant ones
  int exponent = 0;
  bool point = false;
  bool any_digit = false;
  for (; at != last; ++at) {
    const char c = *at;
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (digits == 0 && c == '0') {
        if (point) --exponent;
        continue;
      }
      if (++digits > 8) return false;
      leading = leading * 10 + static_cast<std::uint32_t>(c - '0');
      if (point) --exponent;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit || exponent < -10 || leading > (1u << 24)) return false;
  // Ended as any number is ended (on a copy of the cursor: a CR it takes
  // before the LF is a blank to the line's reader); an exponent or a '*'
  // is for the full scanner.
  span_cursor after{at, last};
  if (end_of_number(after) != read_status::ok) return false;
  static constexpr float powers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const float sign = negative ? -1.0f : 1.0f;
  const float m = static_cast<float>(leading);
  *value = digits == 0 ? sign * 0.0f : sign * (m / powers[-exponent]);
  in.next = at;
  return true;
}

// One plain number of a plain line: a sign, digits and a decimal point,
// or a leading point, and an exponent, ended as any number is ended. False
// for anything else, a repeat count among them.
bool scan_plain_value(span_cursor& in, float* value) {
  if (scan_short_number(in, value)) return true;
  decimal number;
  bool star = false;
  read_status status;
  if (in.peek() == '.') {
    in.take();
    if (!is_digit(in.peek())) return false;  // a truth value or no value
    status = scan_number(in, &number, true, nullptr);
  } else {
    status = scan_number(in, &number, false, &star);
  }
  return status == read_status::ok && !star && to_float(number, value) == read_status::ok;
}

}  // namespace

bool read_plain_line(const char* line, const char* end, float* targets, int count) {
  span_cursor in{line, end};
  if (count <= 0 || in.peek() == 0x1A) return false;
  // What the full reader does on such a line, restricted to values: a
  // comma after a value separates, any other comma is a null value.
  bool comma_separates = false;
  int field = 0;
  for (;;) {
    const int c = in.peek();
    switch (c) {
      case ' ':
      case '\t':
      case '\r':
        in.take();
        continue;
      case ',':
        if (!comma_separates) return false;
        comma_separates = false;
        in.take();
        continue;
      case '+':
      case '-':
      case '.':
        break;
      default:
        if (!is_digit(c)) return false;  // the line's end, a slash, a null value...
    }
    if (!scan_plain_value(in, targets + field)) return false;
    if (++field == count) return true;
    comma_separates = true;
  }
}

read_status read_integer_fields(text_source& source, std::int32_t* targets, int count) {
  return read_fields(source, targets, count);
}

read_status read_real_fields(text_source& source, float* targets, int count) {
  return read_fields(source, targets, count);
}
