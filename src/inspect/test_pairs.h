// Test fixtures of the inspector's tests: result files written byte by byte
// into a fresh temporary folder, and two small hand-made pairs.

#ifndef ZEL_INSPECT_TEST_PAIRS_H
#define ZEL_INSPECT_TEST_PAIRS_H

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform_fake.h"
#include "tests/test_state.h"

// The bytes of one record, least significant first.
inline std::string le32(std::uint32_t v) {
  std::string bytes(4, '\0');
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>((v >> (8 * k)) & 0xffu);
  return bytes;
}
inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline std::uint32_t word(std::int32_t i) { return static_cast<std::uint32_t>(i); }

// Record r (from 1) of a file's bytes replaced by v.
inline void set_record(std::string& file, std::size_t r, std::uint32_t v) {
  file.replace(4 * (r - 1), 4, le32(v));
}

struct pair_bytes {
  std::string distances;
  std::string indices;
};

// One row per record: the distance file's word, then the index file's.
inline pair_bytes make_pair_bytes(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rows) {
  pair_bytes p;
  for (const auto& [d, i] : rows) {
    p.distances += le32(d);
    p.indices += le32(i);
  }
  return p;
}

// t = 0.5, NGP = 4: grid points 1 and 3 are 0.25 apart, 1 and 4 are 0.375
// apart, 2 has no neighbour.
inline pair_bytes four_points() {
  return make_pair_bytes({
      {bits(0.5f), bits(0.5f)},  // 1 threshold
      {word(4), word(4)},        // 2 NGP
      {word(2), word(2)},        // 3 grid point 1: 2 neighbours
      {bits(0.25f), word(3)},    // 4
      {bits(0.375f), word(4)},   // 5
      {word(0), word(0)},        // 6 grid point 2: none
      {word(1), word(1)},        // 7 grid point 3: 1 neighbour
      {bits(0.25f), word(1)},    // 8
      {word(1), word(1)},        // 9 grid point 4: 1 neighbour
      {bits(0.375f), word(1)},   // 10
  });
}

// t = 0.5, NGP = 5, with a tie (3 and 4 both 0.25 from 1) and a pair that
// does not involve grid point 1 (3 and 4, 0.375 apart). Only the files'
// properties count here, not whether five stress states could be so placed.
inline pair_bytes five_points() {
  return make_pair_bytes({
      {bits(0.5f), bits(0.5f)},  // 1 threshold
      {word(5), word(5)},        // 2 NGP
      {word(3), word(3)},        // 3 grid point 1: 3 neighbours
      {bits(0.125f), word(5)},   // 4
      {bits(0.25f), word(3)},    // 5
      {bits(0.25f), word(4)},    // 6
      {word(0), word(0)},        // 7 grid point 2: none
      {word(2), word(2)},        // 8 grid point 3: 2 neighbours
      {bits(0.25f), word(1)},    // 9
      {bits(0.375f), word(4)},   // 10
      {word(2), word(2)},        // 11 grid point 4: 2 neighbours
      {bits(0.25f), word(1)},    // 12
      {bits(0.375f), word(3)},   // 13
      {word(1), word(1)},        // 14 grid point 5: 1 neighbour
      {bits(0.125f), word(1)},   // 15
  });
}

// A fresh folder per test, and the fake standard streams cleared.
class InspectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_state();
    dir_ = make_temp_folder("zel_inspect_test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string distance_name() const { return path("run.ngdbin"); }
  std::string index_name() const { return path("run.ngibin"); }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  void write_pair(const pair_bytes& p) const {
    write(distance_name(), p.distances);
    write(index_name(), p.indices);
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

#endif  // ZEL_INSPECT_TEST_PAIRS_H
