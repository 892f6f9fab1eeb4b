// Checks a pair of result files of a run against the ZEL file it came from,
// for grids too large for the reference program: the layout of both files
// whole, and the groups of sampled grid points against lists computed here
// by brute force with the stress distance itself.
//
// Usage: zel_sample_check ZEL DISTANCES INDICES THRESHOLD SAMPLES
// Prints one line; exit status 0 when everything matches.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/stress_geometry.h"
#include "model/zel_reader.h"

namespace {

// The records of a file; empty when its length is no multiple of 4. The
// bytes are read straight into the values: the benchmark machines are
// little-endian, as the files are.
std::vector<std::uint32_t> read_records(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::size_t>(in.tellg());
  if (!in || size % 4 != 0) return {};
  std::vector<std::uint32_t> records(size / 4);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(size));
  return in ? records : std::vector<std::uint32_t>{};
}

int fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  return 1;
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
  const std::vector<std::uint32_t> distances = read_records(argv[2]);
  const std::vector<std::uint32_t> indices = read_records(argv[3]);
  if (distances.size() != indices.size() || distances.size() < 2) return fail("file lengths");
  if (distances[0] != std::bit_cast<std::uint32_t>(t) || indices[0] != distances[0])
    return fail("threshold record");
  if (distances[1] != static_cast<std::uint32_t>(ngp) || indices[1] != distances[1])
    return fail("count record");

  const std::size_t n = ngp > 0 ? static_cast<std::size_t>(ngp) : 0;
  std::vector<std::size_t> group(n);  // record of each grid point's count
  std::size_t r = 2;
  for (std::size_t i = 0; i < n; ++i) {
    if (r >= distances.size() || distances[r] != indices[r]) return fail("counts at " + std::to_string(i + 1));
    group[i] = r;
    r += 1 + distances[r];
  }
  if (r != distances.size()) return fail("records after the last group");

  std::size_t pairs = 0;
  for (std::size_t s = 0; s < samples && n > 0; ++s) {
    const std::size_t i = s * n / samples;
    std::vector<std::uint64_t> expected;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const auto d = static_cast<float>(stress_distance(points.data[i].x, points.data[j].x, 5));
      if (d < t) {
        expected.push_back(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(d)) << 32 | (j + 1));
      }
    }
    std::sort(expected.begin(), expected.end());
    const std::size_t at = group[i];
    if (distances[at] != expected.size()) return fail("count of grid point " + std::to_string(i + 1));
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (distances[at + 1 + k] != static_cast<std::uint32_t>(expected[k] >> 32) ||
          indices[at + 1 + k] != static_cast<std::uint32_t>(expected[k])) {
        return fail("neighbour " + std::to_string(k + 1) + " of grid point " + std::to_string(i + 1));
      }
    }
    pairs += expected.size();
  }
  std::printf("OK %zu groups, %zu sampled grid points with %zu neighbours match\n", n, samples, pairs);
  return 0;
}
