// Checks a pair of result files of a run against the ZEL file it came from,
// for grids too large for the reference program: the layout of both files
// whole, and the groups of sampled grid points against lists computed here
// by brute force with the stress distance itself.
//
// The layout (whole records, equal lengths, identical headers and counts,
// counts in range, groups that end where the files end) is the inspector's
// group walk, which streams through both files a block at a time and reads
// the records least significant byte first whatever the machine; only the
// brute-force lists are this program's own. The neighbour records of the
// groups not sampled are skipped, not read: whether they are in range, in
// order and symmetric is zel_inspect check's business. Memory is the grid
// points and one sampled list, however long the files.
//
// Usage: zel_sample_check ZEL DISTANCES INDICES THRESHOLD SAMPLES
// Prints one line; exit status 0 when everything matches.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inspect/result_pair.h"
#include "model/stress_geometry.h"
#include "model/zel_reader.h"

namespace {

int fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  return 1;
}

// The neighbours of grid point i (from 0) closer than t, each as its
// distance's bits above its 1-based index, in the files' order: distances
// increasing, equal distances by increasing index. The bits of distances
// that are never negative sort as the distances do.
std::vector<std::uint64_t> brute_force_neighbours(const grid_points& points, std::size_t n,
                                                  std::size_t i, float t) {
  std::vector<std::uint64_t> neighbours;
  for (std::size_t j = 0; j < n; ++j) {
    if (j == i) continue;
    const auto d = static_cast<float>(stress_distance(points.data[i].x, points.data[j].x, 5));
    if (d < t) {
      neighbours.push_back(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(d)) << 32 |
                           (j + 1));
    }
  }
  std::sort(neighbours.begin(), neighbours.end());
  return neighbours;
}

// Compares the walk's current group with the list computed for its grid
// point by brute force. Empty when they agree, otherwise why not.
std::string group_mismatch(group_walk& walk, const std::vector<std::uint64_t>& expected) {
  const std::string point = "grid point " + std::to_string(walk.point());
  if (static_cast<std::size_t>(walk.count()) != expected.size()) {
    return "count of " + point + ": " + std::to_string(walk.count()) + " in the files, " +
           std::to_string(expected.size()) + " by brute force";
  }
  for (std::size_t k = 0; k < expected.size(); ++k) {
    std::int32_t index = 0;
    std::uint32_t bits = 0;
    if (!walk.next_neighbour(&index, &bits)) return describe(walk.end());
    if (bits != static_cast<std::uint32_t>(expected[k] >> 32) ||
        static_cast<std::uint32_t>(index) != static_cast<std::uint32_t>(expected[k])) {
      return "neighbour " + std::to_string(k + 1) + " of " + point;
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: zel_sample_check ZEL DISTANCES INDICES THRESHOLD SAMPLES\n");
    return 2;
  }
  std::int32_t ngp = 0;
  grid_points points;
  if (read_zel_file(argv[1], &ngp, &points).failed) return fail("cannot read the ZEL file");
  const float t = std::strtof(argv[4], nullptr);
  const std::size_t samples = std::strtoul(argv[5], nullptr, 10);

  result_pair pair;
  pair_finding finding;
  if (!open_pair(argv[2], argv[3], &pair, &finding)) return fail(describe(finding));
  pair_closer closer{pair};
  if (pair.threshold_bits != std::bit_cast<std::uint32_t>(t)) return fail("threshold record");
  if (pair.ngp != ngp) return fail("count record");

  // Sample s is grid point s * n / samples (from 0): the walk meets them in
  // order, and a grid point sampled more than once is compared once but
  // counted each time.
  const std::size_t n = ngp > 0 ? static_cast<std::size_t>(ngp) : 0;
  std::size_t s = 0;
  std::size_t pairs = 0;
  group_walk walk(pair);
  while (walk.next_group()) {
    const auto i = static_cast<std::size_t>(walk.point() - 1);
    std::size_t times = 0;
    for (; s < samples && s * n / samples == i; ++s) ++times;
    if (times == 0) continue;
    const std::vector<std::uint64_t> expected = brute_force_neighbours(points, n, i, t);
    if (const std::string why = group_mismatch(walk, expected); !why.empty()) return fail(why);
    pairs += times * expected.size();
  }
  if (walk.end().state != pair_state::sound) return fail(describe(walk.end()));
  std::printf("OK %zu groups, %zu sampled grid points with %zu neighbours match\n", n, samples,
              pairs);
  return 0;
}
