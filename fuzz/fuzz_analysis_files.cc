// Fuzzing the input files of the analysis commands: the weights file of
// `peaks --weights` and the labels file of `stereonet --clusters`, read from
// arbitrary bytes, with a plain second parse of each written here as the
// differential check.
//
// Input: a control byte, a count byte, then the file's bytes. Bit 0 of the
// control byte picks the labels reader, else the weights reader; the count
// byte gives the grid points (0..16), or bit 1 makes them 2^31 - 1, which no
// small file can fill, so that a reader sized by the count would show in
// memory. Checked on every input:
//   - the reader accepts exactly when the plain parse does, with the same
//     values, to the bit;
//   - a refusal names the file and the line the plain parse blames (a line
//     of the file), or the count when every line was sound;
//   - the labels reader keeps no labels from a file it refuses.
// Memory stays bounded by the file's length: the harness runs with a small
// allocation limit (.ci/fuzz).

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "inspect/label_file.h"
#include "inspect/weights_file.h"
#include "platform/platform_fake.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// What the plain parse expects: accepted with values, or refused at a line
// (0 when the fault is the count, not a line).
template <typename value>
struct plain_outcome {
  bool accepted = false;
  std::int64_t line = 0;
  std::vector<value> values;
  // Near the ends of a double, whether a decimal is "out of range" is the
  // parser's call: either verdict passes, but a value kept must be strtod's.
  bool range_doubt = false;
};

// The file cut at each '\n', the piece after the last one kept when it
// holds anything.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// ---- Weights -----------------------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal: [-] digits [. digits] [e [+-] digits], with a digit on
// at least one side of the point.
bool decimal(std::string_view s) {
  std::size_t k = 0;
  if (k < s.size() && s[k] == '-') ++k;
  std::size_t digits = 0;
  for (; k < s.size() && digit(s[k]); ++k) ++digits;
  if (k < s.size() && s[k] == '.') {
    for (++k; k < s.size() && digit(s[k]); ++k) ++digits;
  }
  if (digits == 0) return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    std::size_t exponent = 0;
    for (; k < s.size() && digit(s[k]); ++k) ++exponent;
    if (exponent == 0) return false;
  }
  return k == s.size();
}

plain_outcome<double> plain_weights(std::string_view text, std::int64_t expected) {
  plain_outcome<double> out;
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = without_blanks(lines[n]);
    if (line.empty() || line[0] == '#') continue;
    out.line = static_cast<std::int64_t>(n) + 1;
    if (static_cast<std::int64_t>(out.values.size()) == expected) return out;
    if (!decimal(line)) return out;
    const std::string token(line);
    errno = 0;
    const double value = std::strtod(token.c_str(), nullptr);
    if (errno == ERANGE) out.range_doubt = true;
    if (!std::isfinite(value) || value < 0) return out;
    out.values.push_back(value);
  }
  out.line = 0;
  out.accepted = static_cast<std::int64_t>(out.values.size()) == expected;
  return out;
}

// ---- Labels ------------------------------------------------------------------

// A whole number without sign of at most 18 digits, up to 2^31 - 1.
std::optional<std::int64_t> count_of(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (!digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > 2147483647) return std::nullopt;
  return v;
}

plain_outcome<std::int32_t> plain_labels(std::string_view text, std::int32_t ngp) {
  plain_outcome<std::int32_t> out;
  const std::vector<std::string_view> lines = lines_of(text);
  if (lines.empty()) return out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.line = static_cast<std::int64_t>(n) + 1;
    if (n == 0) {
      if (line != "index,label") return out;
      continue;
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return out;
    const std::optional<std::int64_t> index = count_of(line.substr(0, comma));
    const std::string_view label_text = line.substr(comma + 1);
    const std::optional<std::int64_t> label =
        label_text == "-1" ? std::optional<std::int64_t>(-1) : count_of(label_text);
    if (!index || !label) return out;
    if (*index != static_cast<std::int64_t>(out.values.size()) + 1 || *index > ngp) return out;
    out.values.push_back(static_cast<std::int32_t>(*label));
  }
  out.line = 0;
  out.accepted = static_cast<std::int64_t>(out.values.size()) == ngp;
  return out;
}

// ---- The files ---------------------------------------------------------------

std::string folder() {
  static const std::string dir = make_fuzz_folder("zel_fuzz_analysis");
  return dir;
}

// The refusal names the file and the line to blame, or for a fault of the
// count the file alone, without a line.
template <typename value>
void check_refusal(const std::string& name, const plain_outcome<value>& expected, std::size_t lines,
                   const std::string& error) {
  if (error.compare(0, name.size(), name) != 0) fault("a refusal does not name the file", error);
  const std::string rest = error.substr(name.size());
  if (expected.line == 0) {
    if (rest.compare(0, 6, " line ") == 0) fault("a refusal of the count names a line", error);
    return;
  }
  const std::string at = " line " + std::to_string(expected.line) + ": ";
  if (rest.compare(0, at.size(), at) != 0 || expected.line < 1 ||
      expected.line > static_cast<std::int64_t>(lines)) {
    fault("a refusal blames another line", error + " / line " + std::to_string(expected.line));
  }
}

void check_weights(std::string_view text, std::int64_t expected) {
  const std::string name = folder() + "/w.txt";
  write_file_bytes(name, text);
  const plain_outcome<double> plain = plain_weights(text, expected);
  std::vector<double> weights{1.0};
  std::string error;
  const bool accepted = read_weights(name, expected, &weights, &error);
  if (accepted != plain.accepted && !plain.range_doubt) {
    fault("the weights reader and the plain parse differ", accepted ? "accepted" : error);
  }
  if (accepted) {
    if (weights.size() != plain.values.size() && !plain.range_doubt) {
      fault("the weights reader kept another count", std::to_string(weights.size()));
    }
    for (std::size_t k = 0; k < weights.size() && k < plain.values.size(); ++k) {
      if (std::bit_cast<std::uint64_t>(weights[k]) !=
          std::bit_cast<std::uint64_t>(plain.values[k])) {
        fault("a weight differs from strtod's", std::to_string(k + 1));
      }
    }
  } else if (!plain.range_doubt) {
    check_refusal(name, plain, lines_of(text).size(), error);
  }
}

void check_labels(std::string_view text, std::int32_t ngp) {
  const std::string name = folder() + "/labels.csv";
  write_file_bytes(name, text);
  const plain_outcome<std::int32_t> plain = plain_labels(text, ngp);
  std::vector<std::int32_t> labels{7};
  std::string error;
  const bool accepted = read_label_file(name, ngp, &labels, &error);
  if (accepted != plain.accepted) {
    fault("the labels reader and the plain parse differ", accepted ? "accepted" : error);
  }
  if (accepted && labels != plain.values) fault("the labels differ", name);
  if (!accepted) {
    if (!labels.empty()) fault("a refused labels file left labels", error);
    check_refusal(name, plain, lines_of(text).size(), error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned control = data[0];
  const std::int32_t count = (control & 2) != 0 ? 2147483647 : data[1] % 17;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  platform::reset_fake();
  if ((control & 1) != 0) {
    check_labels(text, count);
  } else {
    check_weights(text, count);
  }
  return 0;
}
