// Lambert's equal-area projection of the lower hemisphere and its inverse.

#include "inspect/net_projection.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double radian = std::numbers::pi / 180;

}  // namespace

net_position project_axis(double trend, double plunge) {
  if (plunge < 0) {
    trend += 180;
    plunge = -plunge;
  }
  const double r = std::numbers::sqrt2 * std::sin((90 - plunge) * radian / 2);
  return {r * std::sin(trend * radian), -r * std::cos(trend * radian)};
}

unit_vector axis_vector(double trend, double plunge) {
  const double c = std::cos(plunge * radian);
  return {c * std::sin(trend * radian), c * std::cos(trend * radian), -std::sin(plunge * radian)};
}

unit_vector net_vector(const net_position& p) {
  double x = p.x, y = p.y;
  double r2 = x * x + y * y;
  if (r2 > 1) {
    const double r = std::sqrt(r2);
    x /= r;
    y /= r;
    r2 = 1;
  }
  // The inverse of Lambert's map: a point at r on the net is the axis
  // whose upward component is r^2 - 1.
  const double s = std::sqrt(2 - r2);
  return {x * s, -y * s, r2 - 1};
}
