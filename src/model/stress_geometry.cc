// The reduced stress construction and the stress distance.
//
// Every value written to a float variable below is rounded there on purpose:
// the coordinates must come out identical to the bit on every machine, so
// each step spells out where the 32-bit rounding happens. Operands are
// widened to double, combined, and the result is narrowed once.

#include "model/stress_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The constants are given by their bit patterns, not as decimal literals, so
// that no compiler's decimal conversion can shift them.
constexpr float half_pi = from_bits(0x3FC90FDB);
constexpr float root_two = from_bits(0x3FB504F3);
constexpr float third_root = from_bits(0x3F13CD3A);  // 1 / sqrt(3)
constexpr float basis_low = from_bits(0xBF49E69D);   // -(3 + sqrt(3)) / 6
constexpr float basis_high = from_bits(0x3E58658C);  // (3 - sqrt(3)) / 6

// An orthogonal 6x6 matrix, column by column. Its first row measures the
// isotropic part of a tensor; the other five span the deviatoric tensors.
constexpr float basis6[36] = {
    third_root, basis_low,  basis_high, 0.0f, 0.0f, 0.0f,  // column 1
    third_root, basis_high, basis_low,  0.0f, 0.0f, 0.0f,  // column 2
    third_root, third_root, third_root, 0.0f, 0.0f, 0.0f,  // column 3
    0.0f,       0.0f,       0.0f,       1.0f, 0.0f, 0.0f,  // column 4
    0.0f,       0.0f,       0.0f,       0.0f, 1.0f, 0.0f,  // column 5
    0.0f,       0.0f,       0.0f,       0.0f, 0.0f, 1.0f,  // column 6
};

// The one place where a double becomes a stored 32-bit value.
float store(double value) { return static_cast<float>(value); }

double wide(float value) { return static_cast<double>(value); }

}  // namespace

vec3 trend_plunge_to_vector(float trend, float plunge) {
  // Spherical angles first, each stored: colatitude from the zenith and
  // azimuth from east, counter-clockwise.
  const float colatitude = store(wide(half_pi) + wide(plunge));
  const float azimuth = store(wide(half_pi) - wide(trend));
  const double sin_a = std::sin(wide(colatitude));
  const double cos_a = std::cos(wide(colatitude));
  return {store(sin_a * std::cos(wide(azimuth))), store(sin_a * std::sin(wide(azimuth))),
          store(cos_a)};
}

vec3 cross_product(const vec3& a, const vec3& b) {
  return {store(wide(a[1]) * wide(b[2]) - wide(a[2]) * wide(b[1])),
          store(wide(a[2]) * wide(b[0]) - wide(a[0]) * wide(b[2])),
          store(wide(a[0]) * wide(b[1]) - wide(a[1]) * wide(b[0]))};
}

void mat_vec(const float* matrix, int rows, int cols, const float* vector, float* result) {
  for (int i = 0; i < rows; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < cols; ++j) {
      sum = store(wide(sum) + wide(matrix[i + j * rows]) * wide(vector[j]));
    }
    result[i] = sum;
  }
}

grid_point reduced_stress(float trend1, float plunge1, float trend3, float plunge3, float phi) {
  const vec3 v1 = trend_plunge_to_vector(trend1, plunge1);
  const vec3 v2 = trend_plunge_to_vector(trend3, plunge3);
  const vec3 v3 = cross_product(v2, v1);  // the sigma-2 axis, not normalised

  // Principal values scaled so that their squares sum to 2. E is positive
  // for every phi, so no ratio is ever refused.
  const double p = wide(phi);
  const double e = std::sqrt(3.0 * (p * p) + (3.0 - 3.0 * p));
  const float principal[3] = {store((2.0 - p) / e), store(((-1.0 + p) + p) / e),
                              store((-1.0 - p) / e)};

  // r[i][j]: row i of the matrix whose columns are v1, v3, v2.
  float r[3][3];
  for (int i = 0; i < 3; ++i) {
    r[i][0] = v1[i];
    r[i][1] = v3[i];
    r[i][2] = v2[i];
  }
  float d[3][3] = {};
  for (int i = 0; i < 3; ++i) d[i][i] = principal[i];

  // T = R D and then S = T R^T, each element rounded after every addition.
  // The zero products are added too: they can turn a -0 into +0, and the
  // stored tensor must not depend on shortcuts taken here.
  float t[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      float sum = 0.0f;
      for (int j = 0; j < 3; ++j) sum = store(wide(sum) + wide(r[i][j]) * wide(d[j][k]));
      t[i][k] = sum;
    }
  }
  grid_point point;
  float* s = point.tensor;  // column by column: s[i + 3 * k] is S(i, k)
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      float sum = 0.0f;
      for (int j = 0; j < 3; ++j) sum = store(wide(sum) + wide(t[i][j]) * wide(r[k][j]));
      s[i + 3 * k] = sum;
    }
  }

  // S(1,1), S(2,2), S(3,3) scaled and S(2,3), S(3,1), S(1,2): a vector of
  // length 1 for a tensor of Frobenius norm sqrt(2). The rounding may make
  // S asymmetric in the last bit, so exactly these elements are taken.
  const float w[6] = {store(wide(s[0]) / wide(root_two)),
                      store(wide(s[4]) / wide(root_two)),
                      store(wide(s[8]) / wide(root_two)),
                      s[1 + 3 * 2],
                      s[2 + 3 * 0],
                      s[0 + 3 * 1]};
  float y[6];
  mat_vec(basis6, 6, 6, w, y);
  // y[0], the isotropic part, is zero up to rounding and carries nothing.
  for (int i = 0; i < 5; ++i) point.x[i] = y[i + 1];
  return point;
}

namespace {

// How many stress states reduced_stresses takes side by side.
constexpr std::size_t lanes = 8;

// Trend and plunge to unit vectors, lane by lane as in
// trend_plunge_to_vector. The sines and cosines are the library's, one
// state after another; the rest is plain arithmetic on every lane.
void axis_lanes(const float* trend, const float* plunge, float (*v)[lanes]) {
  float colatitude[lanes];
  float azimuth[lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    colatitude[l] = store(wide(half_pi) + wide(plunge[l]));
    azimuth[l] = store(wide(half_pi) - wide(trend[l]));
  }
  double sin_a[lanes];
  double cos_a[lanes];
  double sin_z[lanes];
  double cos_z[lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    sin_a[l] = std::sin(wide(colatitude[l]));
    cos_a[l] = std::cos(wide(colatitude[l]));
    sin_z[l] = std::sin(wide(azimuth[l]));
    cos_z[l] = std::cos(wide(azimuth[l]));
  }
  for (std::size_t l = 0; l < lanes; ++l) {
    v[0][l] = store(sin_a[l] * cos_z[l]);
    v[1][l] = store(sin_a[l] * sin_z[l]);
    v[2][l] = store(cos_a[l]);
  }
}

// One group of lanes of reduced_stresses; the lanes beyond n repeat state 0.
void reduced_stress_lanes(const float (*states)[5], std::size_t n, grid_point* out) {
  float input[5][lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    for (int f = 0; f < 5; ++f) input[f][l] = states[l < n ? l : 0][f];
  }
  float v1[3][lanes];
  float v2[3][lanes];
  axis_lanes(input[0], input[1], v1);
  axis_lanes(input[2], input[3], v2);
  // v3 = v2 x v1, as cross_product(v2, v1).
  float v3[3][lanes];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    for (std::size_t l = 0; l < lanes; ++l) {
      v3[i][l] = store(wide(v2[j][l]) * wide(v1[k][l]) - wide(v2[k][l]) * wide(v1[j][l]));
    }
  }
  float principal[3][lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    const double p = wide(input[4][l]);
    const double e = std::sqrt(3.0 * (p * p) + (3.0 - 3.0 * p));
    principal[0][l] = store((2.0 - p) / e);
    principal[1][l] = store(((-1.0 + p) + p) / e);
    principal[2][l] = store((-1.0 - p) / e);
  }
  // r[i][j]: row i of the matrix whose columns are v1, v3, v2.
  const float(*columns[3])[lanes] = {v1, v3, v2};
  float t[3][3][lanes];
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      // T = R D with D diagonal, the zero products added as in
      // reduced_stress.
      float sum[lanes] = {};
      for (int j = 0; j < 3; ++j) {
        for (std::size_t l = 0; l < lanes; ++l) {
          const float d = j == k ? principal[j][l] : 0.0f;
          sum[l] = store(wide(sum[l]) + wide(columns[j][i][l]) * wide(d));
        }
      }
      for (std::size_t l = 0; l < lanes; ++l) t[i][k][l] = sum[l];
    }
  }
  float s[9][lanes];  // column by column: s[i + 3 * k] is S(i, k)
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      float sum[lanes] = {};
      for (int j = 0; j < 3; ++j) {
        for (std::size_t l = 0; l < lanes; ++l) {
          sum[l] = store(wide(sum[l]) + wide(t[i][j][l]) * wide(columns[j][k][l]));
        }
      }
      for (std::size_t l = 0; l < lanes; ++l) s[i + 3 * k][l] = sum[l];
    }
  }
  float w[6][lanes];
  for (std::size_t l = 0; l < lanes; ++l) {
    w[0][l] = store(wide(s[0][l]) / wide(root_two));
    w[1][l] = store(wide(s[4][l]) / wide(root_two));
    w[2][l] = store(wide(s[8][l]) / wide(root_two));
    w[3][l] = s[1 + 3 * 2][l];
    w[4][l] = s[2 + 3 * 0][l];
    w[5][l] = s[0 + 3 * 1][l];
  }
  // y = basis6 w for rows 1 to 5, the isotropic row 0 being dropped.
  float y[5][lanes];
  for (int i = 1; i < 6; ++i) {
    float sum[lanes] = {};
    for (int j = 0; j < 6; ++j) {
      const double m = wide(basis6[i + j * 6]);
      for (std::size_t l = 0; l < lanes; ++l) sum[l] = store(wide(sum[l]) + m * wide(w[j][l]));
    }
    for (std::size_t l = 0; l < lanes; ++l) y[i - 1][l] = sum[l];
  }
  for (std::size_t l = 0; l < n; ++l) {
    for (int e = 0; e < 9; ++e) out[l].tensor[e] = s[e][l];
    for (int i = 0; i < 5; ++i) out[l].x[i] = y[i][l];
  }
}

}  // namespace

void reduced_stresses(const float (*states)[5], std::size_t n, grid_point* out) {
  for (std::size_t done = 0; done < n; done += lanes) {
    reduced_stress_lanes(states + done, std::min(lanes, n - done), out + done);
  }
}

double stress_distance(const float* a, const float* b, int n) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double difference = wide(a[k]) - wide(b[k]);
    sum += difference * difference;
  }
  return std::sqrt(sum);
}
