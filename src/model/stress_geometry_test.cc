#include "model/stress_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numbers>
#include <vector>

#include "tests/test_bytes.h"

namespace {

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Degrees to radians the plain way, in double: these tests want a direction,
// not the reader's rounding.
float radians(double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180.0); }

double norm(const float* x, int n) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += static_cast<double>(x[k]) * x[k];
  return std::sqrt(sum);
}

// S(i, k) of the column-by-column tensor, 1-based as in the formulas.
float element(const grid_point& point, int i, int k) { return point.tensor[(i - 1) + 3 * (k - 1)]; }

TEST(StressGeometry, AxisDirectionFollowsTrendAndPlunge) {
  // Against the closed form (sin t cos p, cos t cos p, -sin p); the half pi
  // constant is a float, so agreement is to float rounding only.
  static const struct {
    double trend, plunge;
  } cases[] = {{0, 0}, {90, 0}, {0, 90}, {30, 40}, {200, -20}, {315, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trend << " " << c.plunge);
    const double t = c.trend * std::numbers::pi / 180.0;
    const double p = c.plunge * std::numbers::pi / 180.0;
    const vec3 v = trend_plunge_to_vector(radians(c.trend), radians(c.plunge));
    EXPECT_NEAR(std::sin(t) * std::cos(p), v[0], 2e-7);
    EXPECT_NEAR(std::cos(t) * std::cos(p), v[1], 2e-7);
    EXPECT_NEAR(-std::sin(p), v[2], 2e-7);
  }
}

TEST(StressGeometry, CrossProductAndMatVec) {
  EXPECT_EQ((vec3{0.0f, 0.0f, 1.0f}), cross_product({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
  EXPECT_EQ((vec3{-3.0f, 6.0f, -3.0f}), cross_product({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}));

  // Two rows, three columns, column by column: rows (1 2 3) and (4 5 6).
  const float matrix[6] = {1, 4, 2, 5, 3, 6};
  const float vector[3] = {1, 10, 100};
  float result[2];
  mat_vec(matrix, 2, 3, vector, result);
  EXPECT_EQ(321.0f, result[0]);
  EXPECT_EQ(654.0f, result[1]);

  // Rounded after every addition: 1 + 2^-24 is a tie that goes back to 1,
  // twice. A sum kept in double would reach 1 + 2^-23.
  const float ones[3] = {1, 1, 1};
  const float small[3] = {1.0f, 0x1p-24f, 0x1p-24f};
  float sum;
  mat_vec(ones, 1, 3, small, &sum);
  EXPECT_EQ(1.0f, sum);
}

TEST(StressGeometry, PrincipalValuesFromRatio) {
  // sigma-1 horizontal to the north, sigma-3 vertical: the tensor is then
  // diagonal with S11 (east) = s2, S22 (north) = s1, S33 (up) = s3.
  const double r3 = std::sqrt(3.0);
  static const struct {
    float phi;
    double s1, s2, s3;
  } cases[] = {
      {0.0f, 2 / r3, -1 / r3, -1 / r3},
      {0.5f, 1, 0, -1},
      {1.0f, 1 / r3, 1 / r3, -2 / r3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phi);
    const grid_point point = reduced_stress(0.0f, 0.0f, 0.0f, radians(90), c.phi);
    EXPECT_NEAR(c.s2, element(point, 1, 1), 1e-6);
    EXPECT_NEAR(c.s1, element(point, 2, 2), 1e-6);
    EXPECT_NEAR(c.s3, element(point, 3, 3), 1e-6);
    EXPECT_NEAR(0.0, element(point, 1, 2), 1e-6);
    EXPECT_NEAR(0.0, element(point, 2, 3), 1e-6);
    EXPECT_NEAR(0.0, element(point, 3, 1), 1e-6);
  }
}

TEST(StressGeometry, PerpendicularAxesGiveUnitCoordinates) {
  // sigma-3 at (trend + 180, 90 - plunge) is perpendicular to sigma-1. The
  // ratio need not lie in [0, 1]: the principal values keep squares summing
  // to 2 for any ratio.
  static const struct {
    double trend, plunge;
    float phi;
  } cases[] = {{30, 20, 0.5f}, {123.4, 45.1, 0.734f}, {350, 5, 1.0f},
               {0, 0, 0.0f},   {271, 89, -0.5f},      {15, 35, 2.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trend << " " << c.plunge << " " << c.phi);
    const grid_point point = reduced_stress(radians(c.trend), radians(c.plunge),
                                            radians(c.trend + 180), radians(90 - c.plunge), c.phi);
    EXPECT_NEAR(1.0, norm(point.x, 5), 1e-6);
    // Deviatoric, Frobenius norm sqrt(2).
    EXPECT_NEAR(0.0, element(point, 1, 1) + element(point, 2, 2) + element(point, 3, 3), 1e-6);
    EXPECT_NEAR(std::sqrt(2.0), norm(point.tensor, 9), 1e-6);
  }
}

TEST(StressGeometry, CoordinatesMatchGoldenBits) {
  // Inputs in radians and the five coordinates, all as bit patterns, from a
  // separate implementation of the same rounding. A float rounding missed or
  // added anywhere in the construction changes some of these bits.
  static const struct {
    std::uint32_t in[5];
    std::uint32_t x[5];
  } cases[] = {
      // Rows printed by tools/golden_coordinates.py.
      // 30 20 210 70 0.5
      {{0x3F060A92, 0x3EB2B8C2, 0x406A927F, 0x3F9C61AA, 0x3F000000},
       {0xBEAAD8D9, 0xBF1AC209, 0xBF0E81F6, 0xBEA48DBD, 0x3EA9D57D}},
      // 0 0 90 90 0
      {{0x00000000, 0x00000000, 0x3FC90FDB, 0x3FC90FDB, 0x00000000},
       {0x3E8483EE, 0xBF7746EA, 0xB358C844, 0x278F4D94, 0xB3A29633}},
      // 123.456 45.1234 300.12 -12.5 0.734
      {{0x4009E6D4, 0x3F499D01, 0x40A79E5E, 0xBE5F66F3, 0x3F3BE76D},
       {0x3ED16A86, 0x3DECCFAC, 0x3DCDF6C6, 0xBE0E6C8A, 0x3E9FF82E}},
      // 350 5 80 10 1
      {{0x40C37A14, 0x3DB2B8C2, 0x3FB2B8C2, 0x3E32B8C2, 0x3F800000},
       {0x3F61C063, 0xBE743559, 0x3D4C0B5C, 0x3E951B11, 0xBE8EF4D2}},
      // 45 60 100 10 0.25
      {{0x3F490FDB, 0x3F860A92, 0x3FDF66F3, 0x3E32B8C2, 0x3E800000},
       {0x3F2672BA, 0x3E85E989, 0xBEEF620D, 0xBE7113D9, 0x3E61F724}},
      // 270 89 12 1 -0.5
      {{0x4096CBE4, 0x3FC6D3F2, 0x3E567750, 0x3C8EFA35, 0xBF000000},
       {0x3F60FCC5, 0x3EE9C505, 0x3A237040, 0x3D0CE691, 0x3E08801B}},
      // 15 35 195 55 2
      {{0x3E860A92, 0x3F1C61AA, 0x4059D12D, 0x3F75BE0B, 0x40000000},
       {0xBF515D14, 0xBB82BB73, 0xBEE85D49, 0xBDF90C21, 0xBEAA1C58}},
      // 169.23 41.09 109.35 69.71 0.374
      {{0x403D081F, 0x3F379786, 0x3FF44A4D, 0x3F9BBBCF, 0x3EBF7CEE},
       {0x3CC32ABA, 0xBEF67040, 0x3EDAD8B2, 0x3E1F5A64, 0xBD8DD169}},
      // 257.98 -42.26 88.26 56.26 0.498
      {{0x4090154E, 0xBF3CD1CA, 0x3FC52CBB, 0x3F7B5F41, 0x3EFEF9DB},
       {0xBE5BA60B, 0xBD9F17FD, 0xBDB7C8A5, 0xBCD88361, 0x3DD1CB60}},
      // 149.71 41 346.77 -34.28 0.786
      {{0x40273A49, 0x3F373094, 0x40C1AC43, 0xBF192A1D, 0x3F49374C},
       {0xBDE3F26E, 0x3E6B5B21, 0xBE422FE9, 0xBD7944E7, 0xBCC3F331}},
      // 186.97 41.64 359.88 -52.85 0.854
      {{0x4050D8F5, 0x3F3A0C9F, 0x40C8FEB2, 0xBF6C22D5, 0x3F5A9FBE},
       {0xBE3D095B, 0xBE1AC15B, 0xBE50CF0A, 0x3D4636FB, 0x3D2D964C}},
      // 168.67 37.63 313.89 -63.29 0.098
      {{0x403C67FC, 0x3F2821E9, 0x40AF4F2B, 0xBF8D6427, 0x3DC8B439},
       {0x3E0B9D1D, 0xBED91491, 0x3EBB89FB, 0x3D07D7DB, 0xBD6BBD88}},
      // 148.29 -79.47 125.8 -15.02 -0.026
      {{0x4025A43A, 0xBFB189A6, 0x400C851C, 0xBE863853, 0xBCD4FDF4},
       {0x3F23CE52, 0x3F22927C, 0xBE005DAA, 0xBCC8AAED, 0xBAE6ED2E}},
      // 267.66 47.31 140.51 -27.85 0.082
      {{0x40957D53, 0x3F536214, 0x401CF380, 0xBEF8DEB8, 0x3DA7EF9E},
       {0xBB272D44, 0x3EB2778E, 0x3E81E8A8, 0x3F06B37B, 0x3E7BBD5B}},
      // 153.65 -33.04 77.06 66.2 0.121
      {{0x402BA0F2, 0xBF139FC8, 0x3FAC2758, 0x3F93E468, 0x3DF7CED9},
       {0x3D0F669F, 0xBED3F237, 0xBEFEF144, 0x3EC39284, 0xBF024C85}},
      // 14.58 -49.46 6.99 65.77 0.982
      {{0x3E8249C3, 0xBF5CFD49, 0x3DF9DA5B, 0x3F92EE7C, 0x3F7B645A},
       {0xBEFCEEDB, 0xBE60B7E1, 0x3F37500F, 0x3DDEEA80, 0xBD626BE8}},
      // 114.92 82.86 289.58 -14.21 -0.043
      {{0x40005DEB, 0x3FB91C6C, 0x40A1BB63, 0xBE7DF6AC, 0xBD3020C5},
       {0x3F25D1E5, 0x3F2BAE0C, 0x3CBB9C18, 0xBBBC426F, 0xBC589954}},
      // 306.48 19.21 83.02 89.12 0.312
      {{0x40AB2BB5, 0x3EABA986, 0x3FB977EC, 0x3FC71893, 0x3E9FBE77},
       {0xBF1492D6, 0xBEA94521, 0xBE504E70, 0x3E92A362, 0xBF12E4F3}},
      // 73.11 -1.2 301.14 -64.55 0.342
      {{0x3FA3544E, 0xBCAB92A6, 0x40A83035, 0xBF9034C2, 0x3EAF1AA0},
       {0xBF4C722A, 0xBDE4B990, 0xBDE5FC85, 0x3E9814E7, 0x3ED75D55}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in[0] << " " << c.in[1] << " " << c.in[2]
                                    << " " << c.in[3] << " " << c.in[4]);
    const grid_point point =
        reduced_stress(from_bits(c.in[0]), from_bits(c.in[1]), from_bits(c.in[2]),
                       from_bits(c.in[3]), from_bits(c.in[4]));
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(c.x[k], bits_of(point.x[k])) << "x(" << k + 1 << ")";
    }
  }
}

TEST(StressGeometry, ManyAtOnceGiveTheSameBits) {
  // Random states over every angle and ratio a file may hold, with the
  // axes exactly vertical or horizontal, signed zeros, ratios outside
  // [0, 1] and counts that leave part of a group of lanes unused.
  std::uint32_t state = 2024;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  const float specials[] = {0.0f, -0.0f, 1.5707964f, -1.5707964f, 3.1415927f, 1e-30f, 100.0f};
  std::vector<std::array<float, 5>> states;
  for (int k = 0; k < 20000; ++k) {
    std::array<float, 5> s{};
    for (int f = 0; f < 4; ++f) s[f] = next() * 12.0f - 6.0f;
    s[4] = next() * 3.0f - 1.0f;
    if (k % 7 == 0) s[k % 5] = specials[(k / 7) % std::size(specials)];
    states.push_back(s);
  }
  std::vector<grid_point> many(states.size());
  for (std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{9}, states.size()}) {
    SCOPED_TRACE(n);
    reduced_stresses(reinterpret_cast<const float(*)[5]>(states.data()), n, many.data());
    for (std::size_t k = 0; k < n; ++k) {
      const std::array<float, 5>& s = states[k];
      const grid_point one = reduced_stress(s[0], s[1], s[2], s[3], s[4]);
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
      ASSERT_EQ(0, std::memcmp(&one, &many[k], sizeof(grid_point))) << "state " << k;
    }
  }
}

TEST(StressGeometry, DistanceOfIdenticalAndOppositeStates) {
  const grid_point a = reduced_stress(radians(30), radians(20), radians(210), radians(70), 0.3f);
  const grid_point same = reduced_stress(radians(30), radians(20), radians(210), radians(70), 0.3f);
  EXPECT_EQ(0.0, stress_distance(a.x, same.x, 5));

  // phi = 0 and phi = 1 with the sigma-1 and sigma-3 axes exchanged are
  // opposite deviatoric tensors, the two ends of a diameter.
  static const struct {
    double t1, p1, t3, p3;
  } pairs[] = {{30, 20, 210, 70}, {0, 0, 90, 0}, {123.4, 45.1, 303.4, 44.9}};
  for (const auto& c : pairs) {
    SCOPED_TRACE(testing::Message() << c.t1 << " " << c.p1 << " " << c.t3 << " " << c.p3);
    const grid_point p =
        reduced_stress(radians(c.t1), radians(c.p1), radians(c.t3), radians(c.p3), 0.0f);
    const grid_point q =
        reduced_stress(radians(c.t3), radians(c.p3), radians(c.t1), radians(c.p1), 1.0f);
    EXPECT_NEAR(2.0, stress_distance(p.x, q.x, 5), 1e-6);
    EXPECT_DOUBLE_EQ(stress_distance(p.x, q.x, 5), stress_distance(q.x, p.x, 5));
  }
}

TEST(StressGeometry, DistanceSumsInDouble) {
  const float zero[5] = {0, 0, 0, 0, 0};
  const float three_four[5] = {3, 4, 0, 0, 0};
  EXPECT_EQ(5.0, stress_distance(zero, three_four, 5));
  EXPECT_EQ(3.0, stress_distance(zero, three_four, 1));  // only the first n count

  // 1 + 2^-24 under the root: a float sum would round it back to 1.
  const float near_one[5] = {1.0f, 0x1p-12f, 0, 0, 0};
  EXPECT_NEAR(1.0000000298023219, stress_distance(zero, near_one, 5), 1e-15);
}

}  // namespace
