// The symmetry hash of the entries, and the walks that find the first
// one-sided entry when the sums differ.

#include "inspect/symmetry.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "inspect/number_text.h"

namespace {

// The finaliser of splitmix64: a bijection that spreads every input bit.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9u;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebu;
  x ^= x >> 31;
  return x;
}

std::string at_distance(std::uint32_t bits) { return float_text(std::bit_cast<float>(bits)); }

struct partner {
  std::int32_t index;
  std::uint32_t bits;
};

// Names the first one-sided entry of grid point p among the entries
// between it and the larger grid points up to limit; empty when there is
// none.
bool describe_entry(result_pair& pair, std::int32_t p, std::int32_t limit, std::string* detail,
                    pair_finding* finding) {
  group_walk walk(pair);
  std::vector<partner> listed;     // what p lists, above p
  std::vector<partner> listed_by;  // who above p lists p, in index order
  if (!walk.seek_group(p)) {
    *finding = walk.end();
    return false;
  }
  std::int32_t j = 0;
  std::uint32_t bits = 0;
  while (walk.next_neighbour(&j, &bits)) {
    if (j > p && j <= limit) listed.push_back({j, bits});
  }
  while (!walk.stopped() && walk.point() < limit && walk.next_group()) {
    while (walk.next_neighbour(&j, &bits)) {
      if (j == p) listed_by.push_back({walk.point(), bits});
    }
  }
  if (walk.stopped() && walk.end().state == pair_state::unreadable) {
    *finding = walk.end();
    return false;
  }
  std::sort(listed.begin(), listed.end(),
            [](const partner& a, const partner& b) { return a.index < b.index; });
  const std::string ps = std::to_string(p);
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < listed.size() || b < listed_by.size()) {
    if (b == listed_by.size() || (a < listed.size() && listed[a].index < listed_by[b].index)) {
      const std::string q = std::to_string(listed[a].index);
      *detail = "grid point " + ps + " lists " + q + " at " + at_distance(listed[a].bits) +
                ", but grid point " + q + " does not list " + ps;
      return true;
    }
    if (a == listed.size() || listed_by[b].index < listed[a].index) {
      const std::string q = std::to_string(listed_by[b].index);
      *detail = "grid point " + q + " lists " + ps + " at " + at_distance(listed_by[b].bits) +
                ", but grid point " + ps + " does not list " + q;
      return true;
    }
    if (listed[a].bits != listed_by[b].bits) {
      const std::string q = std::to_string(listed[a].index);
      *detail = "grid point " + ps + " lists " + q + " at " + at_distance(listed[a].bits) +
                ", but grid point " + q + " lists " + ps + " at " + at_distance(listed_by[b].bits);
      return true;
    }
    ++a;
    ++b;
  }
  detail->clear();
  return true;
}

}  // namespace

std::uint64_t entry_hash(std::int32_t low, std::int32_t high, std::uint32_t distance_bits) {
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) << 32 |
                            static_cast<std::uint32_t>(high);
  return mix(mix(key) + distance_bits + 0x9e3779b97f4a7c15u);
}

bool tally_up_to(result_pair& pair, std::int32_t limit, symmetry_tally* tally,
                 pair_finding* finding) {
  group_walk walk(pair);
  std::int32_t j = 0;
  std::uint32_t bits = 0;
  while (walk.point() < limit && walk.next_group()) {
    while (walk.next_neighbour(&j, &bits)) {
      if (j <= limit) tally_entry(*tally, walk.point(), j, bits);
    }
  }
  if (walk.stopped() && walk.end().state == pair_state::unreadable) {
    *finding = walk.end();
    return false;
  }
  return true;
}

pair_finding locate_asymmetry(result_pair& pair, std::int32_t limit, std::int32_t window_points) {
  // Per grid point m of the window: the tally of the entries whose smaller
  // end is m, split as above. m takes part in a one-sided entry when its
  // two sides differ.
  std::vector<symmetry_tally> window;
  for (std::int32_t first = 1; first <= limit; first += window_points) {
    const std::int32_t last = static_cast<std::int32_t>(
        std::min<std::int64_t>(limit, std::int64_t{first} + window_points - 1));
    window.assign(static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1,
                  symmetry_tally{});
    group_walk walk(pair);
    if (first > 1 && !walk.seek_group(first)) return walk.end();
    if (first == 1 && !walk.next_group()) return walk.end();
    std::int32_t j = 0;
    std::uint32_t bits = 0;
    do {
      const std::int32_t i = walk.point();
      while (walk.next_neighbour(&j, &bits)) {
        if (j > limit) continue;
        const std::int32_t m = std::min(i, j);
        if (m < first || m > last) continue;
        tally_entry(window[static_cast<std::size_t>(m - first)], i, j, bits);
      }
    } while (!walk.stopped() && walk.point() < limit && walk.next_group());
    if (walk.stopped() && walk.end().state == pair_state::unreadable) return walk.end();

    for (std::int32_t m = first; m <= last; ++m) {
      if (balanced(window[static_cast<std::size_t>(m - first)])) continue;
      std::string detail;
      pair_finding finding;
      if (!describe_entry(pair, m, limit, &detail, &finding)) return finding;
      if (detail.empty()) detail = "its entries and their partners' differ";
      return corrupt_at(m, "symmetry", detail);
    }
  }
  return corrupt_at(0, "symmetry",
                    "the entries with i < j and those with i > j do not match, "
                    "though no grid point shows it");
}
