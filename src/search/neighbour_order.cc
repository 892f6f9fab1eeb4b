// Sorting neighbour keys: a comparison sort for short lists, a byte-wise
// radix sort for long ones (a grid point can have every other one as
// neighbour, millions of keys).

#include "search/neighbour_order.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::size_t radix_from = 512;

}  // namespace

void sort_neighbour_keys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch) {
  const std::size_t n = keys.size();
  if (n < radix_from) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  // Bytes that are the same in every key do not need a pass.
  std::uint64_t all_or = 0, all_and = ~std::uint64_t{0};
  for (std::uint64_t k : keys) {
    all_or |= k;
    all_and &= k;
  }
  const std::uint64_t varying = all_or ^ all_and;
  scratch.resize(n);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = scratch.data();
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xff) == 0) continue;
    std::array<std::size_t, 256> start{};
    for (std::size_t m = 0; m < n; ++m) ++start[(from[m] >> shift) & 0xff];
    std::size_t total = 0;
    for (std::size_t& s : start) {
      std::size_t count = s;
      s = total;
      total += count;
    }
    for (std::size_t m = 0; m < n; ++m) to[start[(from[m] >> shift) & 0xff]++] = from[m];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
}
