// The weights file's reader: one number per line, each checked, every
// failure naming the file and the line.

#include "inspect/weights_file.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "model/read_size.h"
#include "platform/platform.h"

namespace {

// The size handed to read_size_for; what it returns is the length every read in read_whole asks
// for.
constexpr std::size_t read_bytes = std::size_t{1} << 20;

// Appends the whole file to *text step by step: grow the string, read into the new room at offset,
// then shrink to what arrived. A short read ends the loop, so a file of exactly two steps costs a
// third read that returns nothing.
bool read_whole(const std::string& name, std::string* text, std::string* error) {
  platform::file_handle file;
  platform::os_error e = platform::open_for_reading(name, &file);
  if (e.failed()) {
    *error = "cannot open " + name + ": " + platform::error_text(e);
    return false;
  }
  const std::size_t step = read_size_for(file, read_bytes);
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t before = text->size();
    text->resize(before + step);
    std::size_t got = 0;
    e = platform::read_at(file, offset, text->data() + before, step, &got);
    // On failure the whole step is dropped, so *text holds only bytes that were read.
    text->resize(before + (e.failed() ? 0 : got));
    if (e.failed() || got < step) break;
    offset += got;
  }
  platform::close_file(file);
  if (e.failed()) {
    *error = "cannot read " + name + ": " + platform::error_text(e);
    return false;
  }
  return true;
}

// '\r' is among the blanks, so CR LF lines lose their CR here; an all-blank line comes back empty
// and the caller skips it.
std::string_view trimmed(std::string_view line) {
  const std::string_view blanks = " \t\r\f\v";
  const std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// The weight of one line; false with the complaint about it.
bool parse_weight(std::string_view text, double* value, std::string* complaint) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading '+' and stops at the first character it cannot use, so '+1' and
  // '1,5' fail the whole-text test below, while 'inf' and 'nan' parse and are left to the
  // finiteness check.
  const auto [at, ec] = std::from_chars(text.data(), end, *value);
  if (ec == std::errc::result_out_of_range) {
    *complaint = "the weight " + std::string(text) + " is out of the range of a double";
    return false;
  }
  if (ec != std::errc() || at != end) {
    *complaint = "'" + std::string(text) + "' is not a number";
    return false;
  }
  if (!std::isfinite(*value)) {
    *complaint = "the weight " + std::string(text) + " is not finite";
    return false;
  }
  // Negative zero is not below zero, so '-0' passes as a weight of zero.
  if (*value < 0) {
    *complaint = "the weight " + std::string(text) + " is negative";
    return false;
  }
  return true;
}

}  // namespace

bool read_weights(const std::string& name, std::int64_t expected, std::vector<double>* weights,
                  std::string* error) {
  weights->clear();
  std::string text;
  if (!read_whole(name, &text, error)) return false;
  const std::string points =
      std::to_string(expected) + (expected == 1 ? " grid point" : " grid points");
  std::string_view rest = text;
  std::int64_t line_number = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    // A last line without '\n' is still read; a final '\n' leaves rest empty and adds no extra
    // line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++line_number;
    // line_number counts every line, skipped ones too, so messages point at the file's own line
    // numbers.
    if (line.empty() || line[0] == '#') continue;
    const std::string where = name + " line " + std::to_string(line_number) + ": ";
    // Checked before parsing, so a surplus line is reported as surplus even when it is not a
    // number; on any failure *weights keeps what was read up to that line.
    if (static_cast<std::int64_t>(weights->size()) == expected) {
      *error = where + "a weight more than the " + points;
      return false;
    }
    double value = 0;
    std::string complaint;
    if (!parse_weight(line, &value, &complaint)) {
      *error = where + complaint;
      return false;
    }
    weights->push_back(value);
  }
  if (static_cast<std::int64_t>(weights->size()) != expected) {
    const std::size_t n = weights->size();
    *error = name + " holds " + std::to_string(n) + (n == 1 ? " weight" : " weights") +
             ", not one for each of the " + points;
    return false;
  }
  return true;
}
