// The reduced stress construction and the stress distance.
//
// Every stored quantity is a 32-bit float and all arithmetic between two
// stores is done in double; sums accumulated into a stored element are
// rounded to 32 bits after every addition, in the order written here. The
// results are therefore reproducible to the bit on every conforming machine.

#ifndef ZEL_MODEL_STRESS_GEOMETRY_H
#define ZEL_MODEL_STRESS_GEOMETRY_H

#include <array>
#include <cstddef>

#include "model/grid_point.h"

using vec3 = std::array<float, 3>;

// Unit vector (east, north, up) of an axis given by trend and plunge in
// radians; a downward-plunging axis has a negative third component.
vec3 trend_plunge_to_vector(float trend, float plunge);

// a x b, each component rounded to 32 bits.
vec3 cross_product(const vec3& a, const vec3& b);

// result(i) = sum over j of matrix(i, j) * vector(j), accumulated in order of
// j and rounded to 32 bits after each addition. matrix is stored column by
// column with rows as its leading dimension.
void mat_vec(const float* matrix, int rows, int cols, const float* vector, float* result);

// The grid point of a stress state: trend and plunge of the sigma-1 and
// sigma-3 axes in radians, and the stress ratio phi (any value).
grid_point reduced_stress(float trend1, float plunge1, float trend3, float plunge3, float phi);

// reduced_stress for n stress states at once, states[k] holding trend1,
// plunge1, trend3, plunge3 and phi of the k-th: the same operations in the
// same order on each, done side by side so that they can share vector
// registers. out[k] is bit for bit reduced_stress of states[k].
void reduced_stresses(const float (*states)[5], std::size_t n, grid_point* out);

// Euclidean distance of the first n components, summed in double in
// increasing order without intermediate rounding. Callers round the result
// to a 32-bit float.
double stress_distance(const float* a, const float* b, int n);

#endif  // ZEL_MODEL_STRESS_GEOMETRY_H
