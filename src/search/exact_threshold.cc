// The smallest sum whose rounded root reaches the threshold.

#include "search/exact_threshold.h"

#include <bit>
#include <cmath>
#include <cstdint>

double exact_sum_limit(float threshold) {
  auto reaches = [threshold](std::uint64_t bits) {
    return static_cast<float>(std::sqrt(std::bit_cast<double>(bits))) >= threshold;
  };
  // Non-negative doubles order like their bit patterns, so a binary search
  // over the patterns finds the first one that reaches the threshold.
  std::uint64_t low = 0;  // 0.0: never reaches t > 0
  std::uint64_t high = std::bit_cast<std::uint64_t>(std::ldexp(1.0, 300));  // always reaches
  while (high - low > 1) {
    std::uint64_t middle = low + (high - low) / 2;
    if (reaches(middle)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return std::bit_cast<double>(high);
}
