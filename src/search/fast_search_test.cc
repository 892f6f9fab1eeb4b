#include "search/fast_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "io/console_output.h"
#include "io/result_output.h"
#include "model/stress_geometry.h"
#include "platform/platform_fake.h"
#include "search/distance_kernel.h"
#include "search/neighbour_search.h"
#include "tests/random_states.h"
#include "tests/result_difference.h"
#include "tests/test_bytes.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

namespace {

class FastSearch : public TestFolder {
 protected:
  // Both result files of one search and what it showed.
  struct run_output {
    std::string distances, indices, console;
  };
  run_output run(const std::vector<grid_point>& grid, float t, bool reference,
                 const search_settings& settings = {}) {
    grid_points points;
    points.size = grid.size();
    points.data = std::make_unique<grid_point[]>(grid.size());
    std::copy(grid.begin(), grid.end(), points.data.get());
    const std::string stem = dir_ + "/" + std::to_string(runs_++);
    result_file d, i;
    const auto ngp = static_cast<std::int32_t>(grid.size());
    open_result_pair(stem + ".d", stem + ".i", t, ngp, &d, &i);
    set_overprint();
    search_output out{&d, &i, 2};
    if (reference) {
      reference_search(points, ngp, t, out);
    } else {
      fast_search(points, ngp, t, out, settings);
    }
    close_result_file(d);
    close_result_file(i);
    close_message_channel();
    std::string console = platform::fake().stdout_bytes;
    platform::fake().stdout_bytes.clear();
    reset_test_state();
    return {read_file_bytes(stem + ".d"), read_file_bytes(stem + ".i"), console};
  }

  // The same bytes, or where they first differ.
  static void expect_equal(const run_output& expected, const run_output& actual) {
    EXPECT_EQ("", first_difference(expected.distances, actual.distances)) << "distance file";
    EXPECT_EQ("", first_difference(expected.indices, actual.indices)) << "index file";
    EXPECT_TRUE(expected.console == actual.console) << "console";
  }

  // Every search method, one thread and several, and every kernel kind this
  // processor and build have, the plain one too: each gives the
  // reference's bytes.
  void expect_same(const std::vector<grid_point>& grid, float t) {
    const run_output expected = run(grid, t, true);
    for (search_method method :
         {search_method::automatic, search_method::brute_force, search_method::kd_tree}) {
      for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << "t=" << t << " method=" << static_cast<int>(method)
                                        << " threads=" << threads);
        expect_equal(expected, run(grid, t, false, {method, threads}));
      }
    }
    for (vector_unit_kind kind :
         {vector_unit_kind::plain, vector_unit_kind::sse2, vector_unit_kind::avx2}) {
      if (!use_vector_unit(kind)) continue;
      SCOPED_TRACE(testing::Message() << "t=" << t << " vector kind " << static_cast<int>(kind));
      expect_equal(expected, run(grid, t, false, {search_method::brute_force, 1}));
      expect_equal(expected, run(grid, t, false, {search_method::kd_tree, 1}));
    }
    use_widest_vector_unit();
  }

  int runs_ = 0;
};

TEST_F(FastSearch, SameBytesAsTheReferenceOnRandomStates) {
  for (std::size_t n : {0u, 1u, 2u, 97u, 600u}) {
    std::vector<grid_point> grid = random_states(n, static_cast<unsigned>(n));
    for (float t : {0.05f, 0.3f, 1.0f, 2.0f}) expect_same(grid, t);
  }
}

TEST_F(FastSearch, SameBytesWithDuplicatesTiesAndRoundingOntoT) {
  std::vector<grid_point> grid = random_states(300, 11);
  // Exact duplicates: distance 0 to each other, ties everywhere else.
  for (std::size_t k = 0; k < 40; ++k) grid.push_back(grid[k * 3]);
  // Mirror images in one coordinate: equal distances to every point whose
  // coordinate is zero there.
  grid_point centre = {};
  centre.x[0] = 0.5f;
  grid.push_back(centre);
  for (float offset : {0.125f, 0.25f}) {
    for (int sign : {1, -1}) {
      grid_point p = centre;
      p.x[1] = static_cast<float>(sign) * offset;
      grid.push_back(p);
    }
  }
  // A threshold that one pair's distance rounds to exactly: that pair is out.
  float exact = static_cast<float>(stress_distance(grid[0].x, grid[1].x, 5));
  for (float t : {exact, std::nextafter(exact, 3.0f), 0.25f, 2.0f}) expect_same(grid, t);
}

TEST_F(FastSearch, SameBytesWithMoreEqualPointsThanALeafHolds) {
  // Points equal in every coordinate cannot be split: they make one leaf
  // larger than any other, with more blocks than one set of boxes holds.
  // The tree splits two such groups apart, and no further.
  std::vector<grid_point> grid = random_states(2, 7);
  for (std::size_t k = 0; k < 600; ++k) grid.push_back(grid[k % 2]);
  for (float t : {0.1f, 2.0f}) expect_same(grid, t);
}

TEST_F(FastSearch, SameBytesWithCoordinatesThatAreNotFinite) {
  // Such points are left out of the tree and sorted last in a batch: they
  // have no neighbours and are no one's.
  std::vector<grid_point> grid = random_states(700, 13);
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (std::size_t i = 0; i < grid.size(); i += 37) grid[i].x[i % 5] = odd[i % 3];
  for (float t : {0.3f, 2.0f}) expect_same(grid, t);
}

TEST_F(FastSearch, SameBytesAndProgressOnALargerGrid) {
  // Large enough for the tree and for progress lines.
  std::vector<grid_point> grid = random_states(4500, 5);
  for (float t : {0.1f, 0.4f}) expect_same(grid, t);
}

}  // namespace

namespace {

std::string tail_of(const std::string& name, std::size_t bytes, std::uint64_t* size) {
  *size = std::filesystem::file_size(name);
  return read_file_tail(name, bytes);
}

// The record limit ends both searches at the same record, with the same
// records before it, although the fast one writes groups as runs.
TEST_F(FastSearch, StopsAtTheRecordLimitLikeTheReference) {
  const std::vector<grid_point> grid = random_states(4, 1);  // t = 2: three neighbours each
  std::string tails[2];
  for (int fast = 0; fast < 2; ++fast) {
    grid_points points;
    points.size = grid.size();
    points.data = std::make_unique<grid_point[]>(grid.size());
    std::copy(grid.begin(), grid.end(), points.data.get());
    const std::string stem = dir_ + "/limit" + std::to_string(fast);
    result_file d, i;
    ASSERT_TRUE(open_result_file(stem + ".d", distance_channel, &d));
    ASSERT_TRUE(open_result_file(stem + ".i", index_channel, &i));
    // Grid point 2's count is the last record but one.
    search_output out{&d, &i, max_record_number - 6};
    const auto search = [&] {
      if (fast) {
        fast_search(points, 4, 2.0f, out, {search_method::brute_force, 2});
      } else {
        reference_search(points, 4, 2.0f, out);
      }
    };
    EXPECT_EQ(25, exit_status_of(search));
    std::uint64_t size_d = 0, size_i = 0;
    tails[fast] = tail_of(stem + ".d", 24, &size_d) + tail_of(stem + ".i", 24, &size_i);
    EXPECT_EQ(8589934588u, size_d);
    EXPECT_EQ(8589934588u, size_i);
  }
  EXPECT_EQ(tails[0], tails[1]);
}

}  // namespace
