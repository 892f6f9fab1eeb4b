#include "inspect/stress_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "model/stress_geometry.h"

namespace {

constexpr double degrees = 180.0 / std::numbers::pi;

using vector3 = std::array<double, 3>;

vector3 unit_of(const axis_direction& a) {
  const double t = a.trend / degrees;
  const double p = a.plunge / degrees;
  return {std::cos(p) * std::sin(t), std::cos(p) * std::cos(t), -std::sin(p)};
}

// The angle in degrees between two axes, which have no sense: 0 to 90.
double axis_angle(const axis_direction& a, const axis_direction& b) {
  const vector3 u = unit_of(a);
  const vector3 v = unit_of(b);
  const double c = std::abs(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
  return std::acos(std::min(1.0, c)) * degrees;
}

// A state of sigma-1 at (trend, plunge) and sigma-3 perpendicular to it,
// turned by spin degrees about sigma-1: every pair of perpendicular axes
// is reached. The values are rounded to floats, as a ZEL file holds them.
zel_values state_values(double trend, double plunge, double spin, double phi) {
  const vector3 s1 = unit_of({trend, plunge});
  // Two horizontal-ish unit vectors perpendicular to s1.
  const vector3 a = unit_of({trend + 90, 0});
  const vector3 b = {s1[1] * a[2] - s1[2] * a[1], s1[2] * a[0] - s1[0] * a[2],
                     s1[0] * a[1] - s1[1] * a[0]};
  const double c = std::cos(spin / degrees);
  const double s = std::sin(spin / degrees);
  const vector3 s3 = {c * a[0] + s * b[0], c * a[1] + s * b[1], c * a[2] + s * b[2]};
  const double trend3 = std::atan2(s3[0], s3[1]) * degrees;
  const double plunge3 = std::asin(-s3[2]) * degrees;
  return {static_cast<float>(trend), static_cast<float>(plunge), static_cast<float>(trend3),
          static_cast<float>(plunge3), static_cast<float>(phi)};
}

grid_point point_of(const zel_values& v) {
  const auto radians = [](float d) { return static_cast<float>(d / degrees); };
  return reduced_stress(radians(v[0]), radians(v[1]), radians(v[2]), radians(v[3]), v[4]);
}

coordinates coordinates_of(const grid_point& p) { return {p.x[0], p.x[1], p.x[2], p.x[3], p.x[4]}; }

}  // namespace

TEST(StressState, LowerHemisphereTurnsUpwardAxesAndWrapsTrends) {
  struct case_ {
    double trend, plunge, want_trend, want_plunge;
  };
  const case_ cases[] = {
      {10, 30, 10, 30},   {10, -30, 190, 30},  {200, -45, 20, 45},
      {-90, 20, 270, 20}, {370, 5, 10, 5},     {720, 90, 0, 90},
      {0, 0, 0, 0},       {-1e-15, 10, 0, 10}, {359.5, 0, 359.5, 0},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::to_string(c.trend) + " " + std::to_string(c.plunge));
    const axis_direction a = lower_hemisphere(c.trend, c.plunge);
    EXPECT_NEAR(c.want_trend, a.trend, 1e-9);
    EXPECT_NEAR(c.want_plunge, a.plunge, 1e-9);
    EXPECT_GE(a.trend, 0.0);
    EXPECT_LT(a.trend, 360.0);
  }
}

TEST(StressState, ValuesGiveSigmaTwoAsSigmaThreeCrossSigmaOne) {
  // sigma-1 vertical, sigma-3 horizontal to the north: sigma-2 is
  // horizontal east-west, shown at trend 90 or 270 with plunge 0.
  const stress_state s = state_of_values({0, 90, 0, 0, 0.25f});
  EXPECT_NEAR(90, s.s1.plunge, 1e-9);
  EXPECT_NEAR(0, s.s3.trend, 1e-9);
  EXPECT_NEAR(0, s.s2.plunge, 1e-9);
  EXPECT_NEAR(90, std::fmod(s.s2.trend, 180.0), 1e-6);
  EXPECT_EQ(0.25, s.phi);
  // An upward axis in the file is shown at its lower end.
  const stress_state up = state_of_values({45, -30, 135, 0, 0.5f});
  EXPECT_NEAR(225, up.s1.trend, 1e-4);
  EXPECT_NEAR(30, up.s1.plunge, 1e-4);
}

// The inverse against the model's own construction over the whole range of
// axes and of phi. Where two principal values are equal only the unique
// axis and phi are defined: phi = 0 leaves sigma-2 and sigma-3 free in a
// plane, phi = 1 sigma-1 and sigma-2.
TEST(StressState, CoordinatesGiveBackTheStateTheModelBuilt) {
  int checked = 0;
  for (double trend = 0; trend < 360; trend += 37) {
    for (double plunge : {-80.0, -20.0, 0.0, 15.0, 45.0, 89.0, 90.0}) {
      for (double spin = 0; spin < 180; spin += 41) {
        for (double phi : {0.0, 0.001, 0.2, 0.5, 0.77, 0.999, 1.0}) {
          const zel_values v = state_values(trend, plunge, spin, phi);
          SCOPED_TRACE(std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                       std::to_string(v[2]) + " " + std::to_string(v[3]) + " " +
                       std::to_string(v[4]));
          stress_state got;
          ASSERT_TRUE(state_of_coordinates(coordinates_of(point_of(v)), &got));
          const stress_state want = state_of_values(v);
          EXPECT_NEAR(want.phi, got.phi, 2e-6);
          // Floats hold the coordinates: 1e-7 of a radian moves an axis by
          // about 1e-5 degrees, and a near-degenerate pair of principal
          // values (phi 0.001 or 0.999) magnifies that by 1/0.001.
          const double close = (phi > 0.0005 && phi < 0.9995) ? 0.02 : 1e-3;
          if (phi != 1.0) {
            EXPECT_LT(axis_angle(want.s1, got.s1), close);
          }
          if (phi != 0.0) {
            EXPECT_LT(axis_angle(want.s3, got.s3), close);
          }
          if (phi != 0.0 && phi != 1.0) {
            EXPECT_LT(axis_angle(want.s2, got.s2), close);
          }
          EXPECT_LE(got.s1.plunge, 90.0);
          EXPECT_GE(got.s1.plunge, 0.0);
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(10 * 7 * 5 * 7, checked);
}

TEST(StressState, ZeroOrNonFiniteCoordinatesHaveNoState) {
  stress_state s;
  EXPECT_FALSE(state_of_coordinates({0, 0, 0, 0, 0}, &s));
  EXPECT_FALSE(state_of_coordinates({NAN, 0, 0, 0, 1}, &s));
  EXPECT_FALSE(state_of_coordinates({INFINITY, 0, 0, 0, 1}, &s));
  // Length does not matter: the vector is taken to the unit sphere.
  const zel_values v = state_values(120, 30, 50, 0.4);
  coordinates x = coordinates_of(point_of(v));
  for (double& c : x) c *= 7.5;
  ASSERT_TRUE(state_of_coordinates(x, &s));
  EXPECT_NEAR(0.4, s.phi, 1e-6);
}

TEST(StressState, DifferenceAngleIsTheAngleBetweenTensors) {
  EXPECT_DOUBLE_EQ(0, difference_angle(0));
  EXPECT_NEAR(60, difference_angle(1), 1e-12);
  EXPECT_NEAR(90, difference_angle(std::numbers::sqrt2), 1e-12);
  EXPECT_NEAR(180, difference_angle(2), 1e-12);
}

// A cluster planted about a known state, its members scattered by up to a
// few degrees in their axes and 0.05 in phi: the mean state finds the centre
// again to within a degree, and the spread is what the members show.
TEST(StressState, MeanStateRecoversAPlantedCentre) {
  const double trend = 130;
  const double plunge = 35;
  const double spin = 70;
  const double phi = 0.35;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> scatter(-3, 3);
  std::uniform_real_distribution<double> ratio(-0.05, 0.05);
  grid_points points;
  constexpr std::size_t n = 400;
  points.data = std::make_unique<grid_point[]>(n);
  points.size = n;
  std::vector<std::int32_t> members;
  for (std::size_t k = 0; k < n; ++k) {
    points.data[k] = point_of(state_values(trend + scatter(random), plunge + scatter(random),
                                           spin + scatter(random), phi + ratio(random)));
    if (k % 2 == 0) members.push_back(static_cast<std::int32_t>(k));
  }
  state_summary summary;
  ASSERT_TRUE(mean_state(points, members, &summary));
  const stress_state want = state_of_values(state_values(trend, plunge, spin, phi));
  EXPECT_LT(axis_angle(want.s1, summary.state.s1), 1.0);
  EXPECT_LT(axis_angle(want.s2, summary.state.s2), 1.0);
  EXPECT_LT(axis_angle(want.s3, summary.state.s3), 1.0);
  EXPECT_NEAR(phi, summary.state.phi, 0.01);
  double norm = 0;
  for (double c : summary.centre) norm += c * c;
  EXPECT_NEAR(1, norm, 1e-12);

  // The spread from the members themselves.
  double total = 0;
  double largest = 0;
  for (std::int32_t m : members) {
    double squares = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      const double e = points.data[static_cast<std::size_t>(m)].x[k] - summary.centre[k];
      squares += e * e;
    }
    total += std::sqrt(squares);
    largest = std::max(largest, std::sqrt(squares));
  }
  EXPECT_NEAR(total / static_cast<double>(members.size()), summary.mean_difference, 1e-12);
  EXPECT_DOUBLE_EQ(largest, summary.max_difference);
  EXPECT_GT(difference_angle(summary.max_difference), 1.0);
  EXPECT_LT(difference_angle(summary.max_difference), 20.0);
}

TEST(StressState, MeanOfNothingOrOfOppositesHasNoState) {
  grid_points points;
  points.data = std::make_unique<grid_point[]>(2);
  points.size = 2;
  points.data[0] = point_of(state_values(10, 20, 30, 0.5));
  points.data[1] = points.data[0];
  for (float& x : points.data[1].x) x = -x;
  state_summary summary;
  EXPECT_FALSE(mean_state(points, {}, &summary));
  EXPECT_FALSE(mean_state(points, {0, 1}, &summary));
  EXPECT_TRUE(mean_state(points, {1}, &summary));
  EXPECT_NEAR(0, summary.max_difference, 1e-6);  // the stored floats are not of length 1 exactly
}
