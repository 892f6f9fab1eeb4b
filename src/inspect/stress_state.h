// Stress states as geologists read them: the sigma-1, sigma-2 and sigma-3
// axes as trend and plunge on the lower hemisphere, and phi. A grid point's
// state comes from the five numbers of its ZEL line; the mean state of a set
// of grid points comes back from the mean of their five coordinates, through
// the inverse of the reduced stress construction and a symmetric
// eigen-decomposition.

#ifndef ZEL_INSPECT_STRESS_STATE_H
#define ZEL_INSPECT_STRESS_STATE_H

#include <array>
#include <cstdint>
#include <vector>

#include "model/grid_point.h"
#include "model/zel_reader.h"

// An axis on the lower hemisphere, in degrees: trend in [0, 360) clockwise
// from north, plunge in [0, 90] downwards, neither ever -0. An upward axis
// is shown at its other end.
struct axis_direction {
  double trend = 0;
  double plunge = 0;
};

struct stress_state {
  axis_direction s1, s2, s3;
  double phi = 0;
};

// The lower-hemisphere form of an axis given by trend and plunge in degrees
// (any values, plunge in [-90, 90]).
axis_direction lower_hemisphere(double trend, double plunge);

// The state of a ZEL line's five values as the reader took them (degrees
// and phi): sigma-1 and sigma-3 as given, sigma-2 = sigma-3 x sigma-1,
// normalised.
stress_state state_of_values(const zel_values& values);

using coordinates = std::array<double, 5>;

// The state whose coordinates are x, a nonzero vector taken to the unit
// sphere first: the reduced stress tensor it stands for, whose eigenvectors
// give sigma-1, sigma-2, sigma-3 (largest, middle, smallest eigenvalue) and
// whose eigenvalues give phi = (l2 - l3) / (l1 - l3). False for a zero
// vector or one that is not finite. Where two eigenvalues are equal (an
// axisymmetric state, phi 0 or 1) only the third axis and phi are
// determined: the two axes given for the equal eigenvalues are the
// decomposition's choice of a perpendicular pair in their plane.
bool state_of_coordinates(const coordinates& x, stress_state* state);

// The mean of the coordinates of members (indices from 0 into points),
// taken to the unit sphere, its state and the spread of the members about
// it: the mean and the largest stress difference, in the program's units.
// False when the mean is the zero vector (no members, or members that
// cancel), which has no state.
struct state_summary {
  coordinates centre{};
  stress_state state;
  double mean_difference = 0;
  double max_difference = 0;
};
bool mean_state(const grid_points& points, const std::vector<std::int32_t>& members,
                state_summary* summary);

// The angle between two stress tensors at stress difference d: 2 asin(d/2),
// in degrees.
double difference_angle(double d);

#endif  // ZEL_INSPECT_STRESS_STATE_H
