// Axes and phi of a ZEL line's values, and of five coordinates through
// the inverse of the reduced stress construction and Eigen's symmetric
// eigen-decomposition.

#include "inspect/stress_state.h"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <numbers>

namespace {

constexpr double degrees = 180.0 / std::numbers::pi;

using vector3 = std::array<double, 3>;

// Unit vector (east, north, up) of an axis of trend and plunge in degrees,
// plunge positive downwards: the orientation reduced_stress builds from.
vector3 axis_vector(double trend, double plunge) {
  const double t = trend / degrees;
  const double p = plunge / degrees;
  return {std::cos(p) * std::sin(t), std::cos(p) * std::cos(t), -std::sin(p)};
}

axis_direction direction_of(const vector3& v) {
  const double horizontal = std::hypot(v[0], v[1]);
  return lower_hemisphere(std::atan2(v[0], v[1]) * degrees,
                          std::atan2(-v[2], horizontal) * degrees);
}

vector3 cross(const vector3& a, const vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// sigma-2 as the grid point's construction takes it: sigma-3 x sigma-1,
// normalised.
axis_direction middle_axis(const vector3& s1, const vector3& s3) {
  vector3 s2 = cross(s3, s1);
  const double length = std::sqrt(s2[0] * s2[0] + s2[1] * s2[1] + s2[2] * s2[2]);
  if (length > 0) {
    for (double& c : s2) c /= length;
  }
  return direction_of(s2);
}

// The rows of the orthogonal basis that takes w to y in the reduced stress
// construction, in double: the inverse uses the exact matrix, of which the
// forward construction stores the nearest floats.
constexpr double root_three = std::numbers::sqrt3;
constexpr double third_root = 1.0 / root_three;
constexpr double basis_low = -(3.0 + root_three) / 6.0;
constexpr double basis_high = (3.0 - root_three) / 6.0;
constexpr double basis[6][6] = {
    {third_root, third_root, third_root, 0, 0, 0},
    {basis_low, basis_high, third_root, 0, 0, 0},
    {basis_high, basis_low, third_root, 0, 0, 0},
    {0, 0, 0, 1, 0, 0},
    {0, 0, 0, 0, 1, 0},
    {0, 0, 0, 0, 0, 1},
};

// The reduced stress tensor of a point on the unit sphere: y = (0, x),
// w = basis^T y, and S from w.
Eigen::Matrix3d tensor_of(const coordinates& x) {
  double w[6] = {};
  for (int j = 0; j < 6; ++j) {
    for (int i = 1; i < 6; ++i) w[j] += basis[i][j] * x[static_cast<std::size_t>(i - 1)];
  }
  const double r = std::numbers::sqrt2;
  Eigen::Matrix3d s;
  s << r * w[0], w[5], w[4],  //
      w[5], r * w[1], w[3],   //
      w[4], w[3], r * w[2];
  return s;
}

}  // namespace

axis_direction lower_hemisphere(double trend, double plunge) {
  if (plunge < 0) {
    trend += 180;
    plunge = -plunge;
  }
  trend = std::fmod(trend, 360.0);
  if (trend < 0) trend += 360;
  // A tiny negative trend comes back as 360 after the addition.
  if (trend >= 360) trend = 0;
  // No -0: an axis has no signed zero.
  return {trend + 0.0, plunge + 0.0};
}

stress_state state_of_values(const zel_values& values) {
  stress_state state;
  state.s1 = lower_hemisphere(values[0], values[1]);
  state.s3 = lower_hemisphere(values[2], values[3]);
  state.s2 = middle_axis(axis_vector(values[0], values[1]), axis_vector(values[2], values[3]));
  state.phi = values[4];
  return state;
}

bool state_of_coordinates(const coordinates& x, stress_state* state) {
  double norm = 0;
  for (double c : x) norm += c * c;
  norm = std::sqrt(norm);
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  coordinates unit;
  for (std::size_t k = 0; k < unit.size(); ++k) unit[k] = x[k] / norm;

  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(tensor_of(unit));
  if (solver.info() != Eigen::Success) return false;
  // Eigenvalues in increasing order: sigma-3, sigma-2, sigma-1.
  const Eigen::Vector3d l = solver.eigenvalues();
  const auto column = [&](int k) {
    const Eigen::Vector3d v = solver.eigenvectors().col(k);
    return vector3{v[0], v[1], v[2]};
  };
  const vector3 s1 = column(2);
  const vector3 s3 = column(0);
  state->s1 = direction_of(s1);
  state->s3 = direction_of(s3);
  state->s2 = middle_axis(s1, s3);
  // A deviatoric tensor of norm sqrt(2) has l1 - l3 >= 1.
  state->phi = (l[1] - l[0]) / (l[2] - l[0]);
  return true;
}

double difference_angle(double d) { return 2.0 * std::asin(d / 2.0) * degrees; }

bool mean_state(const grid_points& points, const std::vector<std::int32_t>& members,
                state_summary* summary) {
  coordinates sum{};
  for (std::int32_t m : members) {
    const float* x = points.data[static_cast<std::size_t>(m)].x;
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += x[k];
  }
  double norm = 0;
  for (double c : sum) norm += c * c;
  norm = std::sqrt(norm);
  if (!(norm > 0) || !std::isfinite(norm)) return false;
  for (std::size_t k = 0; k < sum.size(); ++k) summary->centre[k] = sum[k] / norm;
  if (!state_of_coordinates(summary->centre, &summary->state)) return false;

  double total = 0;
  double largest = 0;
  for (std::int32_t m : members) {
    const float* x = points.data[static_cast<std::size_t>(m)].x;
    double squares = 0;
    for (std::size_t k = 0; k < sum.size(); ++k) {
      const double e = x[k] - summary->centre[k];
      squares += e * e;
    }
    const double d = std::sqrt(squares);
    total += d;
    if (d > largest) largest = d;
  }
  summary->mean_difference = total / static_cast<double>(members.size());
  summary->max_difference = largest;
  return true;
}
