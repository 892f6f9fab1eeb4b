#include "search/neighbour_search.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/console_output.h"
#include "io/program_end.h"
#include "io/result_output.h"
#include "model/stress_geometry.h"
#include "platform/platform_fake.h"
#include "tests/test_bytes.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

// ---- A refusable heap -------------------------------------------------------
//
// The search's two allocation failures can only be shown by refusing an
// allocation. The replacement below behaves like the ordinary heap until a
// test arms it; then it refuses exactly one allocation, the n-th from then on.

namespace {
long allocations_until_refusal = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (allocations_until_refusal > 0 && --allocations_until_refusal == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined, the free would meet operator new at the call.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using point5 = std::array<float, 5>;

struct entry {
  std::int32_t index;
  float dist;
  bool operator==(const entry& other) const {
    return index == other.index &&
           std::bit_cast<std::uint32_t>(dist) == std::bit_cast<std::uint32_t>(other.dist);
  }
};

void PrintTo(const entry& e, std::ostream* os) { *os << "{" << e.index << ", " << e.dist << "}"; }

using groups = std::vector<std::vector<entry>>;

// What a reader of the two files sees.
struct decoded {
  float threshold = 0;
  std::int32_t ngp = 0;
  groups list;
};

// Reads both files independently of the writer, checking everything that
// ties the two together: lengths, headers, the count records and where the
// groups begin and end.
void read_results(const std::string& distances, const std::string& indices, decoded* out) {
  ASSERT_EQ(distances.size(), indices.size());
  ASSERT_EQ(0u, distances.size() % 4);
  ASSERT_GE(distances.size(), 8u);
  const std::size_t records = distances.size() / 4;
  for (std::size_t r : {1, 2})
    EXPECT_EQ(record_at(distances, r), record_at(indices, r)) << "record " << r;
  out->threshold = std::bit_cast<float>(record_at(distances, 1));
  out->ngp = static_cast<std::int32_t>(record_at(distances, 2));
  out->list.clear();
  std::size_t r = 3;
  for (std::int32_t i = 1; i <= out->ngp; ++i) {
    ASSERT_LE(r, records) << "no count record for grid point " << i;
    ASSERT_EQ(record_at(distances, r), record_at(indices, r)) << "count of grid point " << i;
    const auto count = static_cast<std::int32_t>(record_at(indices, r));
    ASSERT_GE(count, 0);
    ASSERT_LE(count, out->ngp - 1);
    ASSERT_LE(r + static_cast<std::size_t>(count), records) << "group " << i << " cut short";
    std::vector<entry>& group = out->list.emplace_back();
    for (std::int32_t k = 1; k <= count; ++k) {
      group.push_back({static_cast<std::int32_t>(record_at(indices, r + k)),
                       std::bit_cast<float>(record_at(distances, r + k))});
    }
    r += static_cast<std::size_t>(count) + 1;
  }
  EXPECT_EQ(records + 1, r) << "records after the last group";
}

class NeighbourSearch : public TestFolder {
 protected:
  void TearDown() override {
    allocations_until_refusal = 0;
    TestFolder::TearDown();
  }

  // What the run does before the search: the grid points, both files open
  // with their headers.
  void start(const std::vector<point5>& xs, std::int32_t ngp, float threshold) {
    points_.size = xs.size();
    points_.data = std::make_unique<grid_point[]>(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      std::copy(xs[k].begin(), xs[k].end(), points_.data[k].x);
    }
    open_result_pair(distance_name(), index_name(), threshold, ngp, &distances_, &indices_);
  }

  // A whole run of the search; the files' bytes are then in distance_bytes_
  // and index_bytes_.
  void search(const std::vector<point5>& xs, std::int32_t ngp, float threshold) {
    ASSERT_NO_FATAL_FAILURE(start(xs, ngp, threshold));
    search_output output{&distances_, &indices_};
    reference_search(points_, ngp, threshold, output);
    finish();
  }

  void search(const std::vector<point5>& xs, float threshold) {
    search(xs, static_cast<std::int32_t>(xs.size()), threshold);
  }

  void finish() {
    if (distances_.open) close_result_file(distances_);
    if (indices_.open) close_result_file(indices_);
    distance_bytes_ = read_file_bytes(distance_name());
    index_bytes_ = read_file_bytes(index_name());
  }

  void read_back(decoded* out) {
    ASSERT_NO_FATAL_FAILURE(read_results(distance_bytes_, index_bytes_, out));
  }

  std::string distance_name() const { return dir_ + "/run.ngdbin"; }
  std::string index_name() const { return dir_ + "/run.ngibin"; }

  grid_points points_;
  result_file distances_;
  result_file indices_;
  std::string distance_bytes_;
  std::string index_bytes_;
};

// Grid point 1 is 0.25 from 3 and 0.375 from 4; 3 and 4 are 0.55 apart and
// grid point 2 is far from all of them.
const std::vector<point5> worked_example = {
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1},
    {0.25f, 0, 0, 0, 0},
    {-0.19875f, 0.31799912f, 0, 0, 0},
};

TEST_F(NeighbourSearch, WorkedExampleDistancesAreWhatTheyClaim) {
  const auto distance = [](int i, int j) {
    return static_cast<float>(
        stress_distance(worked_example[i - 1].data(), worked_example[j - 1].data(), 5));
  };
  EXPECT_EQ(0.25f, distance(1, 3));
  EXPECT_EQ(0.375f, distance(1, 4));
  EXPECT_EQ(0.55f, distance(3, 4));
  for (int j : {1, 3, 4}) EXPECT_LE(0.5f, distance(2, j)) << j;
}

TEST_F(NeighbourSearch, WritesTheFilesByteForByte) {
  const struct {
    const char* name;
    std::vector<point5> points;
    std::int32_t ngp;
    std::string distances;
    std::string indices;
  } cases[] = {
      {"worked example", worked_example, 4,
       std::string("\x00\x00\x00\x3f"
                   "\x04\x00\x00\x00"
                   "\x02\x00\x00\x00"
                   "\x00\x00\x80\x3e"
                   "\x00\x00\xc0\x3e"
                   "\x00\x00\x00\x00"
                   "\x01\x00\x00\x00"
                   "\x00\x00\x80\x3e"
                   "\x01\x00\x00\x00"
                   "\x00\x00\xc0\x3e",
                   40),
       std::string("\x00\x00\x00\x3f"
                   "\x04\x00\x00\x00"
                   "\x02\x00\x00\x00"
                   "\x03\x00\x00\x00"
                   "\x04\x00\x00\x00"
                   "\x00\x00\x00\x00"
                   "\x01\x00\x00\x00"
                   "\x01\x00\x00\x00"
                   "\x01\x00\x00\x00"
                   "\x01\x00\x00\x00",
                   40)},
      {"no grid points",
       {},
       0,
       std::string("\x00\x00\x00\x3f\x00\x00\x00\x00", 8),
       std::string("\x00\x00\x00\x3f\x00\x00\x00\x00", 8)},
      {"negative count",
       {},
       -5,
       std::string("\x00\x00\x00\x3f\xfb\xff\xff\xff", 8),
       std::string("\x00\x00\x00\x3f\xfb\xff\xff\xff", 8)},
      {"one grid point",
       {{1, 0, 0, 0, 0}},
       1,
       std::string("\x00\x00\x00\x3f\x01\x00\x00\x00\x00\x00\x00\x00", 12),
       std::string("\x00\x00\x00\x3f\x01\x00\x00\x00\x00\x00\x00\x00", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    search(c.points, c.ngp, 0.5f);
    EXPECT_EQ(c.distances, distance_bytes_);
    EXPECT_EQ(c.indices, index_bytes_);
  }
}

TEST_F(NeighbourSearch, OrdersByDistanceThenIndex) {
  // Grid point 1's neighbours: 5 nearest, then 3, 7 and 9 at one distance,
  // then 2; 4, 6 and 8 are far away.
  const std::vector<point5> points = {
      {0, 0, 0, 0, 0},     {0, 0, 0, 0.375f, 0}, {0.25f, 0, 0, 0, 0},
      {0, 0, 0, 0, 1},     {0, 0, 0.125f, 0, 0}, {0, 0, 0, 0, 1},
      {0, 0.25f, 0, 0, 0}, {0, 0, 0, 0, 1},      {-0.25f, 0, 0, 0, 0},
  };
  search(points, 0.5f);
  decoded files;
  ASSERT_NO_FATAL_FAILURE(read_back(&files));
  EXPECT_EQ((std::vector<entry>{{5, 0.125f}, {3, 0.25f}, {7, 0.25f}, {9, 0.25f}, {2, 0.375f}}),
            files.list[0]);
}

TEST_F(NeighbourSearch, ComparesTheRoundedDistanceStrictlyBelowTheThreshold) {
  const float sqrt2 = std::bit_cast<float>(0x3fb504f3u);
  const float below_half = std::bit_cast<float>(0x3effffffu);  // the float before 0.5
  const struct {
    const char* name;
    float threshold;
    std::vector<point5> points;
    groups expected;
  } cases[] = {
      {"exactly the threshold apart", 0.5f, {{0, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0}}, {{}, {}}},
      // 0.5 - 2^-27 apart: below 0.5 in double, 0.5 once rounded to a float.
      {"rounded up to the threshold",
       0.5f,
       {{below_half, 0, 0, 0, 0}, {-3 * std::ldexp(1.0f, -27), 0, 0, 0, 0}},
       {{}, {}}},
      {"one float below the threshold",
       0.5f,
       {{0, 0, 0, 0, 0}, {below_half, 0, 0, 0, 0}},
       {{{2, below_half}}, {{1, below_half}}}},
      // Every pair is sqrt(2) apart except the two opposite pairs.
      {"threshold 2",
       2.0f,
       {{1, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, -1, 0, 0, 0}, {0, 0, 1, 0, 0}},
       {{{3, sqrt2}, {4, sqrt2}, {5, sqrt2}},
        {{3, sqrt2}, {4, sqrt2}, {5, sqrt2}},
        {{1, sqrt2}, {2, sqrt2}, {5, sqrt2}},
        {{1, sqrt2}, {2, sqrt2}, {5, sqrt2}},
        {{1, sqrt2}, {2, sqrt2}, {3, sqrt2}, {4, sqrt2}}}},
      {"identical points", 0.5f, {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}, {{{2, 0.0f}}, {{1, 0.0f}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    search(c.points, c.threshold);
    decoded files;
    ASSERT_NO_FATAL_FAILURE(read_back(&files));
    EXPECT_EQ(c.expected, files.list);
  }
}

// Every property a reader may rely on, for points spread over the unit
// sphere; distances are checked against the geometry to a tolerance, so that
// a missed or invented neighbour shows.
void check_properties(const decoded& files, float threshold, const std::vector<point5>& xs) {
  const auto ngp = static_cast<std::int32_t>(xs.size());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(threshold), std::bit_cast<std::uint32_t>(files.threshold));
  ASSERT_EQ(ngp, files.ngp);
  const auto geometric = [&](std::int32_t i, std::int32_t j) {
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
      const double d = double{xs[i - 1][k]} - double{xs[j - 1][k]};
      sum += d * d;
    }
    return std::sqrt(sum);
  };

  std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> listed;
  std::int64_t total = 0;
  for (std::int32_t i = 1; i <= ngp; ++i) {
    const std::vector<entry>& group = files.list[i - 1];
    total += static_cast<std::int64_t>(group.size());
    std::set<std::int32_t> seen;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const entry& e = group[k];
      ASSERT_GE(e.index, 1);
      ASSERT_LE(e.index, ngp);
      EXPECT_NE(i, e.index);
      EXPECT_TRUE(seen.insert(e.index).second) << "group " << i << " repeats " << e.index;
      EXPECT_LE(0.0f, e.dist);
      EXPECT_LT(e.dist, threshold);
      // The distance belongs to the index stored beside it.
      EXPECT_NEAR(geometric(i, e.index), e.dist, 1e-6) << i << " " << e.index;
      if (k > 0) {
        const entry& before = group[k - 1];
        EXPECT_TRUE(before.dist < e.dist || (before.dist == e.dist && before.index < e.index))
            << "group " << i << " out of order at " << k;
      }
      listed[{i, e.index}] = std::bit_cast<std::uint32_t>(e.dist);
    }
  }
  for (const auto& [pair, bits] : listed) {
    const auto mirror = listed.find({pair.second, pair.first});
    ASSERT_NE(listed.end(), mirror) << pair.first << " lists " << pair.second << ", not back";
    EXPECT_EQ(bits, mirror->second) << pair.first << " " << pair.second;
  }
  for (std::int32_t i = 1; i <= ngp; ++i) {
    for (std::int32_t j = 1; j <= ngp; ++j) {
      if (i != j && !listed.contains({i, j})) {
        EXPECT_GE(geometric(i, j), threshold - 1e-6) << i << " misses " << j;
      }
    }
  }
  EXPECT_EQ(0, total % 2);
}

TEST_F(NeighbourSearch, ResultFilesHoldEveryPropertyOnRandomGrids) {
  std::mt19937 random(20240611);
  std::normal_distribution<double> normal;
  std::vector<point5> xs(300);
  for (point5& x : xs) {
    double v[5];
    double norm = 0;
    for (double& c : v) {
      c = normal(random);
      norm += c * c;
    }
    for (int k = 0; k < 5; ++k) x[k] = static_cast<float>(v[k] / std::sqrt(norm));
  }

  for (float threshold : {0.3f, 0.9f, 1.6f, 2.0f}) {
    SCOPED_TRACE(threshold);
    TearDown();
    SetUp();
    search(xs, threshold);
    decoded files;
    ASSERT_NO_FATAL_FAILURE(read_back(&files));
    ASSERT_NO_FATAL_FAILURE(check_properties(files, threshold, xs));
    if (threshold == 2.0f) {
      // No two random points are opposite: everyone lists everyone else.
      EXPECT_EQ(4 * (2 + xs.size() * xs.size()), distance_bytes_.size());
    }
  }
}

TEST_F(NeighbourSearch, ShowsProgressEveryThousandGridPoints) {
  const struct {
    std::size_t ngp;
    std::string progress;
  } cases[] = {
      {999, ""},
      {2000, "      1000 /      2000\r      2000 /      2000\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ngp);
    TearDown();
    SetUp();
    set_overprint();
    // Spread along one axis, too far apart to be anyone's neighbours.
    std::vector<point5> xs(c.ngp);
    for (std::size_t k = 0; k < c.ngp; ++k) xs[k] = {0.001f * static_cast<float>(k), 0, 0, 0, 0};
    search(xs, 0.0001f);
    EXPECT_EQ(c.progress, platform::fake().stdout_bytes);
    EXPECT_EQ(4 * (2 + c.ngp), distance_bytes_.size());
  }
}

TEST_F(NeighbourSearch, StopsAtTheRecordLimitWithNothingMoreWritten) {
  ASSERT_NO_FATAL_FAILURE(start(worked_example, 4, 0.5f));
  // Grid point 1 fills the records up to max - 1 and grid point 2 takes
  // the last one; grid point 3's count would be the first beyond it.
  search_output output{&distances_, &indices_, max_record_number - 4};
  EXPECT_EQ(error_record_number,
            exit_status_of([&] { reference_search(points_, 4, 0.5f, output); }));
  EXPECT_FALSE(distances_.open);
  EXPECT_FALSE(indices_.open);
  EXPECT_NE(std::string::npos, platform::fake().stderr_bytes.find(distance_name()));

  const auto last_records = [](const std::string& name) {
    EXPECT_EQ(8589934588u, std::filesystem::file_size(name));
    return read_file_tail(name, 16);
  };
  EXPECT_EQ(std::string("\x02\x00\x00\x00\x00\x00\x80\x3e\x00\x00\xc0\x3e\x00\x00\x00\x00", 16),
            last_records(distance_name()));
  EXPECT_EQ(std::string("\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00", 16),
            last_records(index_name()));
}

// A refused allocation stops the search with what the report needs, after
// the groups before it: here none, so the files hold their headers alone.
TEST_F(NeighbourSearch, RefusedAllocationStopsWithTheReportsMessage) {
  // 40 grid points in one place: grid point 1 has more neighbours than its
  // list has room for when it is started, so the second allocation grows it.
  const std::vector<point5> xs(40, point5{0, 0, 1, 0, 0});
  const struct {
    long refused;
    const char* message;
  } cases[] = {
      {1, "Memory allocation error for ent"},
      {2, "Memory allocation error for new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(start(xs, 40, 0.5f));
    search_output output{&distances_, &indices_};
    allocations_until_refusal = c.refused;
    const search_outcome outcome = reference_search(points_, 40, 0.5f, output);
    allocations_until_refusal = 0;
    EXPECT_EQ(search_end::no_memory, outcome.end);
    EXPECT_EQ(0, outcome.last_group);
    EXPECT_STREQ("main", outcome.subprogram);
    EXPECT_STREQ(c.message, outcome.message);
    EXPECT_EQ("", platform::fake().stdout_bytes);  // the report is the run's
    finish();
    EXPECT_EQ(8u, distance_bytes_.size());
    EXPECT_EQ(8u, index_bytes_.size());
  }
}

TEST_F(NeighbourSearch, InterruptStopsAfterAWholeGroup) {
  const std::vector<point5> xs(3, point5{0, 0, 1, 0, 0});
  ASSERT_NO_FATAL_FAILURE(start(xs, 3, 0.5f));
  platform::fake().interrupted = true;
  search_output output{&distances_, &indices_};
  const search_outcome outcome = reference_search(points_, 3, 0.5f, output);
  EXPECT_EQ(search_end::interrupted, outcome.end);
  EXPECT_EQ(1, outcome.last_group);
  finish();
  EXPECT_EQ(std::string("\x00\x00\x00\x3f\x03\x00\x00\x00\x02\x00\x00\x00"
                        "\x00\x00\x00\x00\x00\x00\x00\x00",
                        20),
            distance_bytes_);
  EXPECT_EQ(std::string("\x00\x00\x00\x3f\x03\x00\x00\x00\x02\x00\x00\x00"
                        "\x02\x00\x00\x00\x03\x00\x00\x00",
                        20),
            index_bytes_);
}

}  // namespace
