#include "search/distance_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_state.h"

namespace {

constexpr vector_unit_kind vector_units[] = {vector_unit_kind::sse2, vector_unit_kind::avx2,
                                             vector_unit_kind::avx512};

const char* unit_name(vector_unit_kind kind) {
  switch (kind) {
    case vector_unit_kind::plain:
      return "plain";
    case vector_unit_kind::sse2:
      return "sse2";
    case vector_unit_kind::avx2:
      return "avx2";
    case vector_unit_kind::avx512:
      return "avx512";
  }
  return "?";
}

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

// What one call of the kernel found: the hits and the bits of their sums.
struct found_points {
  std::vector<std::uint32_t> hits;
  std::vector<std::uint64_t> sums;
  bool operator==(const found_points&) const = default;
};

// The squared distance as the stress distance defines it: differences,
// squares and the running sum in double, in coordinate order.
double defined_sum(const float* a, const float* b) {
  double sum = 0.0;
  for (int k = 0; k < coordinate_count; ++k) {
    const double d = static_cast<double>(a[k]) - static_cast<double>(b[k]);
    sum = sum + d * d;
  }
  return sum;
}

// Random points near the query, and the odd ones: a duplicate of the query
// (a sum of 0), coordinates of -0 beside +0, not a number, infinite. Their
// count leaves the last block with padding lanes.
struct kernel_case {
  std::vector<std::vector<float>> points;
  std::vector<point_block> blocks;
  block_boxes boxes{};
  std::vector<float> query;
};

kernel_case make_case(std::mt19937& random, std::size_t count, float spread) {
  std::uniform_real_distribution<float> any(-spread, spread);
  kernel_case c;
  c.query.resize(coordinate_count);
  for (float& q : c.query) q = any(random);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (std::size_t m = 0; m < count; ++m) {
    std::vector<float> x(coordinate_count);
    for (int k = 0; k < coordinate_count; ++k) x[k] = c.query[k] + any(random);
    switch (m % 23) {
      case 3:
        x = c.query;
        break;
      case 7:
        x[m % coordinate_count] = nan;
        break;
      case 11:
        x[m % coordinate_count] = m % 2 == 0 ? inf : -inf;
        break;
      case 13:
        x[0] = 0.0f;
        x[1] = -0.0f;
        break;
      default:
        break;
    }
    c.points.push_back(x);
  }
  // In slabs along the first coordinate, as the tree's leaves lie: the
  // query is then beyond most blocks' boxes, on either side.
  const auto slab = [](const std::vector<float>& x) { return std::isnan(x[0]) ? 2.0f : x[0]; };
  std::vector<std::size_t> order(c.points.size());
  for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(slab(c.points[a]), a) < std::pair(slab(c.points[b]), b);
  });
  std::vector<std::vector<float>> sorted;
  sorted.reserve(order.size());
  for (std::size_t m : order) sorted.push_back(c.points[m]);
  c.points.swap(sorted);
  append_blocks(
      c.blocks, count, [&](std::size_t m) { return c.points[m].data(); },
      [](std::size_t m) { return static_cast<std::uint32_t>(m); });
  // Each block's box, as the tree bounds its leaves; boxes past the last
  // block and padding lanes stay far away.
  for (int k = 0; k < coordinate_count; ++k) {
    std::fill(std::begin(c.boxes.low[k]), std::end(c.boxes.low[k]), padding_coordinate);
    std::fill(std::begin(c.boxes.high[k]), std::end(c.boxes.high[k]), padding_coordinate);
  }
  for (std::size_t b = 0; b < c.blocks.size() && b < block_points; ++b) {
    for (int k = 0; k < coordinate_count; ++k) {
      float low = padding_coordinate, high = -padding_coordinate;
      for (std::size_t lane = 0; lane < block_points; ++lane) {
        if (c.blocks[b].index[lane] == no_point) continue;
        low = std::min(low, c.blocks[b].x[k][lane]);
        high = std::max(high, c.blocks[b].x[k][lane]);
      }
      c.boxes.low[k][b] = low;
      c.boxes.high[k][b] = high;
    }
  }
  return c;
}

// Limits that split the points' own sums: each sum itself (which the test
// "below" leaves out) and the doubles one ulp to either side.
std::vector<double> limits_of(const kernel_case& c) {
  std::vector<double> limits = {0.0, 1e-3, 0.05, 0.3, 2.0};
  for (std::size_t m = 0; m < c.points.size(); m += 5) {
    const double sum = defined_sum(c.query.data(), c.points[m].data());
    if (!std::isfinite(sum)) continue;
    limits.push_back(sum);
    limits.push_back(std::nextafter(sum, 0.0));
    limits.push_back(std::nextafter(sum, 4.0));
  }
  return limits;
}

found_points collect(const kernel_case& c, double limit, const float* prune) {
  std::vector<std::uint32_t> hits(c.blocks.size() * block_points);
  std::vector<double> sums(hits.size());
  const std::size_t n = prune == nullptr
                            ? collect_below(c.query.data(), c.blocks.data(), c.blocks.size(), limit,
                                            hits.data(), sums.data())
                            : collect_below_boxed(c.query.data(), c.boxes, c.blocks.data(),
                                                  std::min(c.blocks.size(), block_points), limit,
                                                  *prune, hits.data(), sums.data());
  found_points found;
  for (std::size_t m = 0; m < n; ++m) {
    found.hits.push_back(hits[m]);
    found.sums.push_back(bits_of(sums[m]));
  }
  return found;
}

class DistanceKernel : public ::testing::Test {
 protected:
  void SetUp() override { reset_test_state(); }
  void TearDown() override { use_widest_vector_unit(); }
};

// The plain unit keeps exactly the points whose defined sum is below the
// limit, in block order, with that sum's bits.
TEST_F(DistanceKernel, PlainUnitKeepsThePointsBelowTheLimit) {
  ASSERT_TRUE(use_vector_unit(vector_unit_kind::plain));
  std::mt19937 random(11);
  for (std::size_t count : {1u, 16u, 37u, 250u}) {
    const kernel_case c = make_case(random, count, 0.4f);
    for (double limit : limits_of(c)) {
      SCOPED_TRACE(testing::Message() << count << " points, limit " << limit);
      found_points expected;
      for (std::size_t m = 0; m < count; ++m) {
        const double sum = defined_sum(c.query.data(), c.points[m].data());
        if (sum < limit) {
          expected.hits.push_back(static_cast<std::uint32_t>(m));
          expected.sums.push_back(bits_of(sum));
        }
      }
      EXPECT_TRUE(expected == collect(c, limit, nullptr));
    }
  }
}

// Every vector unit the processor has finds what the plain unit finds, bit
// for bit, with and without the boxes, for limits on the points' own sums.
TEST_F(DistanceKernel, EveryVectorUnitCollectsAsThePlainOne) {
  std::mt19937 random(5);
  for (std::size_t count : {5u, 16u, 100u, 256u}) {
    for (float spread : {0.05f, 0.6f}) {
      const kernel_case c = make_case(random, count, spread);
      for (double limit : limits_of(c)) {
        // Prunes below, at, just above and far above the limit: the boxes
        // then rule blocks in and out at their edges, and those below rule
        // out blocks that hold points found, so that a box bound of other
        // bits than the plain one shows in the points.
        const float prunes[] = {static_cast<float>(limit / 4), static_cast<float>(limit / 2),
                                static_cast<float>(limit), static_cast<float>(limit * 1.001),
                                static_cast<float>(limit * 4)};
        ASSERT_TRUE(use_vector_unit(vector_unit_kind::plain));
        const found_points all = collect(c, limit, nullptr);
        std::vector<found_points> boxed;
        for (const float& prune : prunes) boxed.push_back(collect(c, limit, &prune));
        for (vector_unit_kind kind : vector_units) {
          if (!use_vector_unit(kind)) continue;
          SCOPED_TRACE(testing::Message() << unit_name(kind) << ", " << count << " points, spread "
                                          << spread << ", limit " << limit);
          EXPECT_TRUE(all == collect(c, limit, nullptr));
          for (std::size_t p = 0; p < std::size(prunes); ++p) {
            EXPECT_TRUE(boxed[p] == collect(c, limit, &prunes[p])) << "prune " << prunes[p];
          }
        }
      }
    }
  }
}

// make_keys of every unit is the plain one's, for runs of every length
// around each unit's width, sums whose roots round either way, 0, and the
// point itself among the hits.
TEST_F(DistanceKernel, EveryVectorUnitMakesThePlainKeys) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> any(0.0, 4.0);
  for (std::size_t n = 0; n <= 40; ++n) {
    std::vector<std::uint32_t> hits(n);
    std::vector<double> sums(n);
    for (std::size_t m = 0; m < n; ++m) {
      hits[m] = static_cast<std::uint32_t>(random() % 50);
      const double root = static_cast<double>(static_cast<float>(std::sqrt(any(random))));
      // A sum on a float root's square, or one ulp off it, or exactly 0.
      switch (m % 4) {
        case 0:
          sums[m] = root * root;
          break;
        case 1:
          sums[m] = std::nextafter(root * root, 0.0);
          break;
        case 2:
          sums[m] = std::nextafter(root * root, 8.0);
          break;
        default:
          sums[m] = m % 8 == 3 ? 0.0 : any(random);
      }
    }
    const std::uint32_t self = n > 0 ? hits[n / 2] : 0;
    ASSERT_TRUE(use_vector_unit(vector_unit_kind::plain));
    std::vector<std::uint64_t> expected(n + 1);
    expected.resize(make_keys(hits.data(), sums.data(), n, self, expected.data()));
    // The layout of a key: the rounded root's bits above, index + 1 below.
    std::size_t e = 0;
    for (std::size_t m = 0; m < n; ++m) {
      if (hits[m] == self) continue;
      ASSERT_LT(e, expected.size());
      EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(std::sqrt(sums[m]))),
                expected[e] >> 32);
      EXPECT_EQ(hits[m] + 1, static_cast<std::uint32_t>(expected[e]));
      ++e;
    }
    EXPECT_EQ(e, expected.size());
    for (vector_unit_kind kind : vector_units) {
      if (!use_vector_unit(kind)) continue;
      SCOPED_TRACE(testing::Message() << unit_name(kind) << ", " << n << " keys");
      std::vector<std::uint64_t> keys(n + 1);
      keys.resize(make_keys(hits.data(), sums.data(), n, self, keys.data()));
      EXPECT_EQ(expected, keys);
    }
  }
}

}  // namespace
