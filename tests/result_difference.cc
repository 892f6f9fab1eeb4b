#include "tests/result_difference.h"

#include <algorithm>
#include <cstdint>

#include "tests/test_bytes.h"

namespace {

std::int64_t record_count(std::string_view file) {
  return static_cast<std::int64_t>(file.size() / 4);
}

// What record r is in file's layout: records 1 and 2 hold the threshold
// and the count of grid points, then each group its count and neighbours.
std::string place_of(std::string_view file, std::int64_t r) {
  if (r <= 2) return "record " + std::to_string(r) + ", in the header";
  std::int64_t at = 3;
  for (std::int64_t point = 1; at <= record_count(file); ++point) {
    // A group's first record holds its count, a signed 32-bit number.
    const std::int64_t count =
        static_cast<std::int32_t>(record_at(file, static_cast<std::size_t>(at)));
    if (count < 0) break;
    if (r == at)
      return "record " + std::to_string(r) + ", the count of grid point " + std::to_string(point);
    if (r <= at + count) {
      return "record " + std::to_string(r) + ", neighbour " + std::to_string(r - at) +
             " of grid point " + std::to_string(point);
    }
    at += count + 1;
  }
  return "record " + std::to_string(r) + ", past the groups the expected file holds";
}

}  // namespace

std::string first_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const std::size_t common = std::min(expected.size(), actual.size());
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common),
                    actual.begin())
          .first -
      expected.begin());
  const auto record = static_cast<std::int64_t>(at / 4) + 1;
  if (at == common) {
    return (expected.size() < actual.size() ? "the expected file ends first, at "
                                            : "the actual file ends first, at ") +
           place_of(expected, record);
  }
  return "first differs at " + place_of(expected, record);
}
