// Sorting neighbour keys.
//
// Lists run from a few keys to every other grid point, so a comparison
// sort would be the cost of the search. A bucket sort by distance takes
// linear time: the bucket is a monotone function of the distance, so the
// buckets come in distance order, and only keys within one bucket need
// comparing (by the whole key, which puts equal distances in index order).
// Within a radius r a grid point has about r^4 neighbours (the states form
// a four-dimensional family), so buckets of equal (d / d_max)^4 hold about
// equally many keys.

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

void sort_neighbour_keys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch) {
  const std::size_t n = keys.size();
  if (n < bucket_from) {
    insertion_sort(keys.data(), keys.data() + n);
    return;
  }
  float largest = 0.0f;
  for (std::uint64_t key : keys) largest = std::max(largest, key_distance(key));
  if (!(largest > 0.0f)) {
    std::sort(keys.begin(), keys.end());  // every distance 0: index order
    return;
  }
  // Each step is a correctly rounded operation on non-negative numbers,
  // hence monotone, and so is the whole bucket function.
  const double buckets = static_cast<double>(n);
  const double scale = 1.0 / static_cast<double>(largest);
  auto bucket_of = [&](std::uint64_t key) {
    const double q = static_cast<double>(key_distance(key)) * scale;
    const double q4 = (q * q) * (q * q);
    return std::min(n - 1, static_cast<std::size_t>(q4 * buckets));
  };
  // scratch holds the bucket starts first, then the keys.
  scratch.assign(2 * n + 1, 0);
  std::uint64_t* start = scratch.data();
  for (std::uint64_t key : keys) ++start[bucket_of(key) + 1];
  for (std::size_t b = 1; b <= n; ++b) start[b] += start[b - 1];
  std::uint64_t* sorted = scratch.data() + n + 1;
  for (std::uint64_t key : keys) sorted[start[bucket_of(key)]++] = key;
  // start[b] is now the end of bucket b.
  std::size_t begin = 0;
  for (std::size_t b = 0; b < n; ++b) {
    const std::size_t end = start[b];
    if (end - begin > 1) {
      if (end - begin > 32) {
        std::sort(sorted + begin, sorted + end);
      } else {
        insertion_sort(sorted + begin, sorted + end);
      }
    }
    begin = end;
  }
  std::copy(sorted, sorted + n, keys.data());
}
