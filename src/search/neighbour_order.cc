// Sorting neighbour keys.
//
// Lists run from a few keys to every other grid point, so a comparison
// sort would be the cost of the search. A bucket sort takes linear time:
// the bucket is the distance's bit pattern shifted right, and non-negative
// floats order like their bit patterns, so the buckets come in distance
// order; only keys within one bucket need comparing (by the whole key,
// which puts equal distances in index order).

#include "search/neighbour_order.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t bucket_from = 48;

void insertion_sort(std::uint64_t* begin, std::uint64_t* end) {
  for (std::uint64_t* at = begin + 1; at < end; ++at) {
    const std::uint64_t key = *at;
    std::uint64_t* hole = at;
    while (hole > begin && hole[-1] > key) {
      *hole = hole[-1];
      --hole;
    }
    *hole = key;
  }
}

}  // namespace

void sort_neighbour_keys(std::vector<std::uint64_t>& keys, sort_space& space) {
  const std::size_t n = keys.size();
  if (n < bucket_from) {
    insertion_sort(keys.data(), keys.data() + n);
    return;
  }
  std::uint32_t low = ~std::uint32_t{0}, high = 0;
  for (std::uint64_t key : keys) {
    const auto bits = static_cast<std::uint32_t>(key >> 32);
    low = std::min(low, bits);
    high = std::max(high, bits);
  }
  // About one bucket per key.
  int shift = 0;
  while (((high - low) >> shift) >= n) ++shift;
  const std::size_t buckets = ((high - low) >> shift) + 1;
  auto bucket_of = [&](std::uint64_t key) {
    return (static_cast<std::uint32_t>(key >> 32) - low) >> shift;
  };
  space.starts.assign(buckets + 1, 0);
  std::uint32_t* start = space.starts.data();
  for (std::uint64_t key : keys) ++start[bucket_of(key) + 1];
  for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
  space.keys.resize(n);
  std::uint64_t* sorted = space.keys.data();
  for (std::uint64_t key : keys) sorted[start[bucket_of(key)]++] = key;
  // start[b] is now the end of bucket b.
  std::size_t begin = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    const std::size_t end = start[b];
    if (end - begin > 32) {
      std::sort(sorted + begin, sorted + end);
    } else if (end - begin > 1) {
      insertion_sort(sorted + begin, sorted + end);
    }
    begin = end;
  }
  keys.swap(space.keys);
}
