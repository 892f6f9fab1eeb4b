// Numbers to text: shortest round-trip floats, integers, rounded and
// fixed values, and the parse of counts typed on the command line.

#include "inspect/number_text.h"

#include <charconv>
#include <cmath>

char* put_float(char* out, float value) {
  if (std::isnan(value)) {
    // to_chars would write the sign of the NaN's bits; a NaN is a NaN.
    out[0] = 'n';
    out[1] = 'a';
    out[2] = 'n';
    return out + 3;
  }
  return std::to_chars(out, out + number_text_room, value).ptr;
}

char* put_integer(char* out, std::int64_t value) {
  return std::to_chars(out, out + number_text_room, value).ptr;
}

std::string float_text(float value) {
  char buffer[number_text_room];
  return std::string(buffer, put_float(buffer, value));
}

std::string double_text(double value) {
  char buffer[number_text_room];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string rounded_text(double value, int digits) {
  char buffer[number_text_room];
  return std::string(
      buffer,
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr);
}

std::string fixed_text(double value, int decimals) {
  char buffer[64];
  return std::string(
      buffer,
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr);
}

bool parse_count(const std::string& text, std::int64_t limit, std::int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit) return false;
  *value = v;
  return true;
}
