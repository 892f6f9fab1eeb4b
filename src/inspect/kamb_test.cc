#include "inspect/kamb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Uniform on [0, 1) from the generator's bits alone, so that the samples
// are the same with every standard library.
double uniform(std::mt19937& bits) { return static_cast<double>(bits()) / 4294967296.0; }

// n axes spread uniformly over the sphere (Archimedes: the height is
// uniform), upward ones included.
std::vector<unit_vector> uniform_axes(std::size_t n, std::uint32_t seed) {
  std::mt19937 bits(seed);
  std::vector<unit_vector> axes;
  for (std::size_t k = 0; k < n; ++k) {
    const double up = 2 * uniform(bits) - 1, round = 2 * std::numbers::pi * uniform(bits);
    const double h = std::sqrt(1 - up * up);
    axes.push_back({h * std::cos(round), h * std::sin(round), up});
  }
  return axes;
}

TEST(KambCone, PutsTheUniformCountThreeSigmasAboveZero) {
  // n = 91: A = 9/100, E = 8.19, sigma = sqrt(91 * 0.09 * 0.91) = 2.73.
  const kamb_cone cone = kamb_cone_for(91);
  EXPECT_NEAR(0.09, cone.area, 1e-12);
  EXPECT_NEAR(0.91, cone.cosine, 1e-12);
  EXPECT_NEAR(8.19, cone.expected, 1e-12);
  EXPECT_NEAR(2.73, cone.sigma, 1e-12);
  EXPECT_NEAR(3, kamb_cone_for(7).expected / kamb_cone_for(7).sigma, 1e-12);
}

TEST(KambCone, NodesLieCloserThanTheConeIsWide) {
  // n = 91: the cone's radius is acos(0.91) = 0.4668 rad, 2 / 0.4668 = 4.3.
  EXPECT_EQ(6, kamb_nodes(kamb_cone_for(91), 2, 500));
  EXPECT_EQ(61, kamb_nodes(kamb_cone_for(91), 61, 241));
  // n = 20000: 0.0300 rad, 66.7 spaces across.
  EXPECT_EQ(68, kamb_nodes(kamb_cone_for(20000), 61, 241));
  EXPECT_EQ(241, kamb_nodes(kamb_cone_for(10000000), 61, 241));
}

TEST(KambCounts, NetNodesAreTheAxesTheyShow) {
  static const struct {
    double trend, plunge;
  } cases[] = {{0, 90}, {0, 0}, {90, 0}, {135, 30}, {250, 60}, {30, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trend) + "/" + std::to_string(c.plunge));
    const unit_vector a = axis_vector(c.trend, c.plunge);
    const unit_vector b = net_vector(project_axis(c.trend, c.plunge));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9);
  }
  // Beyond the rim: the rim in that direction.
  const unit_vector far = net_vector({3, 0});
  EXPECT_NEAR(1, far[0], 1e-12);
  EXPECT_NEAR(0, far[2], 1e-12);
}

TEST(KambCounts, CellsCountAsEveryAxisTriedAtEveryNode) {
  // Spread and gathered samples, small and large, some axes upward, some
  // exactly on the rim and at the centre.
  for (std::size_t n : {std::size_t{1}, std::size_t{9}, std::size_t{200}, std::size_t{30000}}) {
    for (bool gathered : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (gathered ? " gathered" : " spread"));
      std::vector<unit_vector> axes = uniform_axes(n, static_cast<std::uint32_t>(n));
      if (gathered) {
        for (unit_vector& a : axes) a = axis_vector(30 + 4 * a[0], 2 * a[1]);
      }
      axes.push_back(axis_vector(90, 0));
      axes.push_back(axis_vector(0, 90));
      const kamb_grid fast = kamb_counts(axes, 31), reference = kamb_counts_reference(axes, 31);
      ASSERT_EQ(reference.counts.size(), fast.counts.size());
      for (std::size_t k = 0; k < fast.counts.size(); ++k) {
        ASSERT_EQ(reference.counts[k], fast.counts[k]) << "node " << k;
      }
    }
  }
}

TEST(KambCounts, AUniformSampleStaysNearTheExpectedCount) {
  const std::vector<unit_vector> axes = uniform_axes(2000, 12345);
  const kamb_grid grid = kamb_counts(axes, 41);
  double sum = 0;
  int nodes = 0, beyond = 0;
  for (int row = 0; row < grid.nodes; ++row) {
    for (int column = 0; column < grid.nodes; ++column) {
      if (!grid.inside(row, column)) continue;
      ++nodes;
      sum += grid.at(row, column);
      beyond += grid.at(row, column) > grid.cone.expected + 3 * grid.cone.sigma;
    }
  }
  // The grid is even on the net, so even on the hemisphere: its mean count
  // is a uniform sample's expectation, here 8.96.
  EXPECT_NEAR(grid.cone.expected, sum / nodes, 0.03 * grid.cone.expected);
  // A binomial count passes E + 3 sigma at about 1 node in 300.
  EXPECT_LT(beyond, nodes / 50) << beyond << " of " << nodes;
}

TEST(KambCounts, AConcentratedSamplePeaksAtItsCentreAndCountsBothEnds) {
  // 2000 axes about 120/40, densest there and none beyond 8 degrees in
  // trend or plunge, every third one given by its upward end.
  std::mt19937 bits(7);
  std::vector<unit_vector> axes;
  for (int k = 0; k < 2000; ++k) {
    const double trend = 120 + 8 * (uniform(bits) + uniform(bits) - 1);
    const double plunge = 40 + 8 * (uniform(bits) + uniform(bits) - 1);
    unit_vector a = axis_vector(trend, plunge);
    if (k % 3 == 0) a = {-a[0], -a[1], -a[2]};
    axes.push_back(a);
  }
  const kamb_grid grid = kamb_counts(axes, 61);
  const kamb_maximum top = kamb_peak(grid);
  const net_position centre = project_axis(120, 40);
  EXPECT_LT(std::hypot(top.where.x - centre.x, top.where.y - centre.y), 2.5 * 2.0 / 60);
  // Much of the sample lies in the cone there (5.4 degrees wide for 2000).
  EXPECT_GT(top.count, 500);
  EXPECT_GT(top.count, grid.cone.expected + 40 * grid.cone.sigma);
}

// A grid whose counts are 10 (1 - r^2): its contours are circles.
kamb_grid bowl(int nodes) {
  kamb_grid grid;
  grid.nodes = nodes;
  grid.cone = kamb_cone_for(91);
  for (int row = 0; row < nodes; ++row) {
    for (int column = 0; column < nodes; ++column) {
      const net_position p = grid.node(row, column);
      grid.counts.push_back(10 * (1 - p.x * p.x - p.y * p.y));
    }
  }
  return grid;
}

TEST(KambContours, AClosedLineFollowsTheLevel) {
  const kamb_grid grid = bowl(21);
  for (double level : {9.0, 5.0, 2.5}) {
    SCOPED_TRACE(level);
    const std::vector<contour_line> lines = contour_lines(grid, level);
    ASSERT_EQ(1u, lines.size());
    const contour_line& line = lines[0];
    EXPECT_GT(line.size(), 8u);
    EXPECT_DOUBLE_EQ(line.front().x, line.back().x);
    EXPECT_DOUBLE_EQ(line.front().y, line.back().y);
    const double radius = std::sqrt(1 - level / 10);
    for (const net_position& p : line) {
      // Linear interpolation of a quadratic: within a cell's curvature.
      EXPECT_NEAR(radius, std::hypot(p.x, p.y), 0.01);
    }
  }
  // A level the grid crosses only at its corners: four open lines, each
  // from one border to the next.
  const std::vector<contour_line> corners = contour_lines(grid, -5);
  ASSERT_EQ(4u, corners.size());
  for (const contour_line& line : corners) {
    EXPECT_NEAR(1, std::max(std::abs(line.front().x), std::abs(line.front().y)), 1e-12);
    EXPECT_NEAR(1, std::max(std::abs(line.back().x), std::abs(line.back().y)), 1e-12);
  }
  EXPECT_TRUE(contour_lines(grid, 11).empty());
}

TEST(KambContours, ASaddleJoinsByTheMeanOfItsCell) {
  // 2 x 2 nodes: high at the top left and bottom right.
  kamb_grid grid;
  grid.nodes = 2;
  for (bool centre_high : {true, false}) {
    SCOPED_TRACE(centre_high);
    grid.counts = {10, 0, 0, 10};  // the mean is 5
    const std::vector<contour_line> lines = contour_lines(grid, centre_high ? 4.5 : 5.5);
    ASSERT_EQ(2u, lines.size());
    for (const contour_line& line : lines) {
      ASSERT_EQ(2u, line.size());
      // Joined across the middle, the lines cut off the low corners: top
      // right and bottom left; otherwise the high ones.
      const double x = line[0].x + line[1].x, y = line[0].y + line[1].y;
      EXPECT_EQ(centre_high, x * y < 0) << x << " " << y;
    }
  }
}

TEST(KambContours, LevelsStepByTwoSigmasOrARoundMultiple) {
  const kamb_cone cone = kamb_cone_for(91);
  const double e = cone.expected, sigma = cone.sigma;
  static const struct {
    double top;  // in sigmas above E
    int multiple;
    std::vector<int> levels;  // in sigmas above E
  } cases[] = {
      {7, 2, {2, 4, 6}},
      {16, 2, {2, 4, 6, 8, 10, 12, 14}},
      {17, 4, {4, 8, 12, 16}},     // 2 sigma would give 8 levels
      {50, 10, {10, 20, 30, 40}},  // the maximum itself is no level
      {1, 2, {}},
      {-3, 2, {}},  // nothing at all: no count above zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    const double top = e + c.top * sigma;
    EXPECT_EQ(c.multiple, contour_multiple(cone, top, 7));
    const std::vector<double> levels = contour_levels(cone, top, c.multiple);
    ASSERT_EQ(c.levels.size(), levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
      EXPECT_NEAR(e + c.levels[k] * sigma, levels[k], 1e-9);
    }
  }
}

}  // namespace
