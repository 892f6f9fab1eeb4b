// The .npy header, byte for byte as NumPy writes it.

#include "inspect/npy_header.h"

namespace {

// The magic string and version 1.0; the zero byte is part of it.
constexpr std::string_view npy_magic("\x93NUMPY\x01\x00", 8);
constexpr std::size_t npy_alignment = 64;
// numpy leaves room for the first dimension to grow to this many digits,
// so that an array can be appended to in place; its own readers need no
// such room, but the same bytes as numpy's make the files easy to compare.
constexpr std::size_t growth_digits = 21;

// Python's repr of the shape tuple: "()", "(5,)", "(3, 4)".
std::string shape_text(std::span<const std::int64_t> shape) {
  std::string text = "(";
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(shape[k]);
  }
  if (shape.size() == 1) text += ",";
  return text + ")";
}

}  // namespace

std::string npy_header(std::string_view descr, std::span<const std::int64_t> shape) {
  std::string dict = "{'descr': '" + std::string(descr) +
                     "', 'fortran_order': False, 'shape': " + shape_text(shape) + ", }";
  if (!shape.empty()) {
    const std::size_t digits = std::to_string(shape[0]).size();
    if (digits < growth_digits) dict.append(growth_digits - digits, ' ');
  }
  // The dict ends in a line end, and the whole header fills 64-byte units;
  // numpy pads a full unit where the dict alone would fill its last one.
  const std::size_t used = npy_magic.size() + 2 + dict.size() + 1;
  dict.append(npy_alignment - used % npy_alignment, ' ');
  dict += '\n';
  const std::size_t length = dict.size();
  std::string header(npy_magic);
  header += static_cast<char>(length & 0xffu);
  header += static_cast<char>(length >> 8);
  return header + dict;
}
