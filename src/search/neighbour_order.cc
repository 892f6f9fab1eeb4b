// Sorting neighbour keys.
//
// Lists run from a few keys to every other grid point, so a comparison
// sort would be the cost of the search. A short list gets an insertion
// sort. A longer one a bucket sort, in linear time: the bucket is a
// monotone function of the distance, so the buckets come in distance order,
// and only keys within one bucket need comparing (by the whole key, which
// puts equal distances in index order). A long list whose keys already come
// in index order, as brute force finds them, gets a radix sort by the
// distance bits alone instead, least significant digit first: every pass is
// stable, so equal distances keep their index order, and nothing is
// compared. The same radix passes sort the search's batches by their
// places in the tree.

#include "search/neighbour_order.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

constexpr std::size_t bucket_from = 48;
constexpr std::size_t radix_from = 4096;
constexpr int most_radix_bits = 16;

void split(const std::uint64_t* keys, std::size_t n, sorted_records out) {
  for (std::size_t m = 0; m < n; ++m) {
    out.distances[m] = static_cast<std::uint32_t>(keys[m] >> 32);
    out.indices[m] = key_index(keys[m]);
  }
}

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

// Least significant digit first, with passes digits of the given width
// over v(key) = (key >> 32) - smallest; each pass is stable, so keys equal
// there keep their order. The number of passes is fixed at compile time, so
// that counting every pass's buckets in one reading of the keys is a
// straight run of instructions. The last pass hands each key to
// sink(place, key), place being its rank; the passes before alternate
// between the two tables of space.
template <int passes, typename Sink>
void radix_passes(const std::uint64_t* keys, std::size_t n, sort_space& space,
                  std::uint32_t smallest, int digit, Sink&& sink) {
  const std::size_t buckets = std::size_t{1} << digit;
  const std::uint32_t mask = static_cast<std::uint32_t>(buckets - 1);
  auto value = [smallest](std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 32) - smallest;
  };
  space.starts.assign(passes * buckets, 0u);
  std::uint32_t* counts = space.starts.data();
  for (std::size_t m = 0; m < n; ++m) {
    const std::uint32_t v = value(keys[m]);
    for (int p = 0; p < passes; ++p) ++counts[p * buckets + ((v >> (p * digit)) & mask)];
  }
  if (passes > 1) space.keys.resize(n);
  if (passes > 2) space.sorted.resize(n);
  const std::uint64_t* from = keys;
  for (int p = 0; p < passes; ++p) {
    std::uint32_t* start = counts + p * buckets;
    std::uint32_t total = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::uint32_t count = start[b];
      start[b] = total;
      total += count;
    }
    const int shift = p * digit;
    if (p == passes - 1) {
      for (std::size_t m = 0; m < n; ++m) sink(start[(value(from[m]) >> shift) & mask]++, from[m]);
      return;
    }
    std::uint64_t* to = p % 2 == 0 ? space.keys.data() : space.sorted.data();
    for (std::size_t m = 0; m < n; ++m) to[start[(value(from[m]) >> shift) & mask]++] = from[m];
    from = to;
  }
}

// Sorts stably by v(key) = (key >> 32) - smallest, of the given bits, in as
// few passes as keep each pass's buckets no more than the list is long, as
// counting and summing the buckets costs like moving the keys, and in at
// least least_passes: with two or more, the last pass reads from space and
// the sink may write over keys.
template <typename Sink>
void radix_sort(const std::uint64_t* keys, std::size_t n, sort_space& space, std::uint32_t smallest,
                int bits, int least_passes, Sink&& sink) {
  const int widest = std::clamp(static_cast<int>(std::bit_width(n)), 11, most_radix_bits);
  const int passes = std::max(least_passes, (bits + widest - 1) / widest);
  const int digit = (bits + passes - 1) / passes;
  switch (passes) {
    case 1:
      radix_passes<1>(keys, n, space, smallest, digit, sink);
      return;
    case 2:
      radix_passes<2>(keys, n, space, smallest, digit, sink);
      return;
    default:
      radix_passes<3>(keys, n, space, smallest, digit, sink);  // 32 bits at most
      return;
  }
}

// Sorts by distance alone, keys in index order.
void radix_sort_by_distance(const std::uint64_t* keys, std::size_t n, sorted_records out,
                            sort_space& space, std::uint32_t smallest, std::uint32_t largest) {
  const int bits = std::bit_width(largest - smallest);
  if (bits == 0) {
    split(keys, n, out);  // one distance: index order is the order
    return;
  }
  // Into tables that stay in the cache from one list to the next, then
  // copied in sequence: scattered writes into memory not in the cache would
  // each wait for it.
  space.distances.resize(n);
  space.indices.resize(n);
  std::uint32_t* distances = space.distances.data();
  std::uint32_t* indices = space.indices.data();
  radix_sort(keys, n, space, smallest, bits, 1,
             [distances, indices](std::uint32_t at, std::uint64_t key) {
               distances[at] = static_cast<std::uint32_t>(key >> 32);
               indices[at] = key_index(key);
             });
  std::copy(distances, distances + n, out.distances);
  std::copy(indices, indices + n, out.indices);
}

}  // namespace

void sort_neighbour_keys(const std::uint64_t* keys, std::size_t n, sorted_records out,
                         sort_space& space, bool in_index_order) {
  if (in_index_order && n >= radix_from) {
    std::uint32_t smallest = ~std::uint32_t{0}, largest = 0;
    for (std::size_t m = 0; m < n; ++m) {
      smallest = std::min(smallest, static_cast<std::uint32_t>(keys[m] >> 32));
      largest = std::max(largest, static_cast<std::uint32_t>(keys[m] >> 32));
    }
    radix_sort_by_distance(keys, n, out, space, smallest, largest);
    return;
  }
  // The comparison sorts below work on keys in a table of their own, which
  // stays in the cache from one list to the next.
  space.sorted.resize(n);
  std::uint64_t* sorted = space.sorted.data();
  if (n < bucket_from) {
    std::copy(keys, keys + n, sorted);
    insertion_sort(sorted, sorted + n);
    split(sorted, n, out);
    return;
  }
  // The largest key holds the largest distance. Four running maxima, so
  // that each comparison need not wait for the one before.
  std::uint64_t most[4] = {0, 0, 0, 0};
  std::size_t m4 = 0;
  for (; m4 + 4 <= n; m4 += 4) {
    for (std::size_t k = 0; k < 4; ++k) most[k] = std::max(most[k], keys[m4 + k]);
  }
  for (; m4 < n; ++m4) most[0] = std::max(most[0], keys[m4]);
  const float largest =
      key_distance(std::max(std::max(most[0], most[1]), std::max(most[2], most[3])));
  if (!(largest > 0.0f)) {
    std::copy(keys, keys + n, sorted);
    std::sort(sorted, sorted + n);  // every distance 0: index order
    split(sorted, n, out);
    return;
  }
  // Each step is a correctly rounded operation on non-negative floats,
  // hence monotone, and so is the whole bucket function. Within a radius r
  // a grid point has about r^4 neighbours (the stress states form a
  // four-dimensional family), so (d / d_max)^4 fills the buckets evenly.
  const std::size_t buckets = 2 * n;
  const float scale = 1.0f / largest;
  const auto last = static_cast<std::uint32_t>(buckets - 1);
  const auto spread = static_cast<float>(buckets);
  space.buckets.resize(n);
  space.starts.assign(buckets + 1, 0);
  std::uint32_t* bucket = space.buckets.data();
  std::uint32_t* start = space.starts.data();
  // The buckets first, in a loop of plain arithmetic that the compiler
  // turns into vector instructions, then the counts.
  for (std::size_t m = 0; m < n; ++m) {
    const float q = key_distance(keys[m]) * scale;
    const float q2 = q * q;
    bucket[m] = static_cast<std::uint32_t>(
        std::min(static_cast<std::int32_t>(last), static_cast<std::int32_t>(q2 * q2 * spread)));
  }
  for (std::size_t m = 0; m < n; ++m) ++start[bucket[m] + 1];
  std::uint32_t fullest = 0;
  for (std::size_t b = 1; b <= buckets; ++b) {
    fullest = std::max(fullest, start[b]);
    start[b] += start[b - 1];
  }
  for (std::size_t m = 0; m < n; ++m) sorted[start[bucket[m]]++] = keys[m];
  if (fullest <= 32) {
    // The buckets come in order and hold few keys each: one insertion sort
    // over the whole run only moves keys within their bucket, and saves a
    // branch per bucket.
    insertion_sort(sorted, sorted + n);
  } else {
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
  }
  split(sorted, n, out);
}

void sort_by_high_bits(std::vector<std::uint64_t>& keys, sort_space& space, unsigned bits) {
  if (bits == 0 || keys.size() < 2) return;
  // In place: two passes at least, so that the last one reads from space.
  std::uint64_t* to = keys.data();
  radix_sort(keys.data(), keys.size(), space, 0, static_cast<int>(bits), 2,
             [to](std::uint32_t at, std::uint64_t key) { to[at] = key; });
}
