// The vectorised squared-distance kernel, with runtime dispatch.
//
// A quick pass in single precision, 4, 8 or 16 points at a time, rules out
// the points that are clearly too far; each remaining point gets the exact
// test, computed exactly as the stress distance computes it: d = double(a) -
// double(b); sum = sum + d * d, for k = 0 to 4, starting from 0. The build
// forbids contraction into FMA, so the exact sums are bit-identical to the
// scalar ones whatever the processor.
//
// The quick pass can only be wrong by rounding: every float operation errs
// by at most 2^-24 relative, so its sum of five non-negative squares is
// within 1e-6 relative of the exact one (underflow only makes it smaller,
// which rules nothing out). A point is ruled out only when that sum exceeds
// the limit by 1e-4 relative: never a point that the exact test keeps.

#include "search/distance_kernel.h"

#include <immintrin.h>

#include <cmath>

namespace {

constexpr double quick_margin = 1.0 + 1e-4;

float quick_bound(double limit) {
  return std::nextafter(static_cast<float>(limit * quick_margin), INFINITY);
}

double exact_sum(const float* query, const coordinate_columns& points, std::size_t m) {
  double sum = 0.0;
  for (int k = 0; k < coordinate_count; ++k) {
    double d = static_cast<double>(query[k]) - static_cast<double>(points.column[k][m]);
    sum = sum + d * d;
  }
  return sum;
}

// Points from begin on that pass the quick test in mask get the exact one.
inline std::size_t keep_exact(const float* query, const coordinate_columns& points,
                              std::size_t base, unsigned mask, double limit, std::uint32_t* hits,
                              double* sums, std::size_t found) {
  while (mask != 0) {
    unsigned lane = static_cast<unsigned>(__builtin_ctz(mask));
    mask &= mask - 1;
    std::size_t m = base + lane;
    double sum = exact_sum(query, points, m);
    if (sum < limit) {
      hits[found] = static_cast<std::uint32_t>(m);
      sums[found] = sum;
      ++found;
    }
  }
  return found;
}

std::size_t collect_tail(const float* query, const coordinate_columns& points, std::size_t begin,
                         std::size_t n, double limit, std::uint32_t* hits, double* sums,
                         std::size_t found) {
  for (std::size_t m = begin; m < n; ++m) {
    double sum = exact_sum(query, points, m);
    if (sum < limit) {
      hits[found] = static_cast<std::uint32_t>(m);
      sums[found] = sum;
      ++found;
    }
  }
  return found;
}

std::size_t collect_sse2(const float* query, const coordinate_columns& points, std::size_t n,
                         double limit, std::uint32_t* hits, double* sums) {
  __m128 q[coordinate_count];
  for (int k = 0; k < coordinate_count; ++k) q[k] = _mm_set1_ps(query[k]);
  const __m128 bound = _mm_set1_ps(quick_bound(limit));
  std::size_t found = 0;
  std::size_t m = 0;
  for (; m + 4 <= n; m += 4) {
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < coordinate_count; ++k) {
      __m128 d = _mm_sub_ps(q[k], _mm_loadu_ps(points.column[k] + m));
      sum = _mm_add_ps(sum, _mm_mul_ps(d, d));
    }
    auto mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(sum, bound)));
    if (mask != 0) found = keep_exact(query, points, m, mask, limit, hits, sums, found);
  }
  return collect_tail(query, points, m, n, limit, hits, sums, found);
}

__attribute__((target("avx2"))) std::size_t collect_avx2(const float* query,
                                                         const coordinate_columns& points,
                                                         std::size_t n, double limit,
                                                         std::uint32_t* hits, double* sums) {
  __m256 q[coordinate_count];
  for (int k = 0; k < coordinate_count; ++k) q[k] = _mm256_set1_ps(query[k]);
  const __m256 bound = _mm256_set1_ps(quick_bound(limit));
  std::size_t found = 0;
  std::size_t m = 0;
  for (; m + 8 <= n; m += 8) {
    __m256 sum = _mm256_setzero_ps();
    for (int k = 0; k < coordinate_count; ++k) {
      __m256 d = _mm256_sub_ps(q[k], _mm256_loadu_ps(points.column[k] + m));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(d, d));
    }
    auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(sum, bound, _CMP_LE_OQ)));
    if (mask != 0) found = keep_exact(query, points, m, mask, limit, hits, sums, found);
  }
  return collect_tail(query, points, m, n, limit, hits, sums, found);
}

__attribute__((target("avx512f"))) std::size_t collect_avx512(const float* query,
                                                             const coordinate_columns& points,
                                                             std::size_t n, double limit,
                                                             std::uint32_t* hits, double* sums) {
  __m512 q[coordinate_count];
  for (int k = 0; k < coordinate_count; ++k) q[k] = _mm512_set1_ps(query[k]);
  const __m512 bound = _mm512_set1_ps(quick_bound(limit));
  std::size_t found = 0;
  std::size_t m = 0;
  for (; m + 16 <= n; m += 16) {
    __m512 sum = _mm512_setzero_ps();
    for (int k = 0; k < coordinate_count; ++k) {
      __m512 d = _mm512_sub_ps(q[k], _mm512_loadu_ps(points.column[k] + m));
      sum = _mm512_add_ps(sum, _mm512_mul_ps(d, d));
    }
    unsigned mask = _mm512_cmp_ps_mask(sum, bound, _CMP_LE_OQ);
    if (mask != 0) found = keep_exact(query, points, m, mask, limit, hits, sums, found);
  }
  return collect_tail(query, points, m, n, limit, hits, sums, found);
}

enum class unit { sse2, avx2, avx512 };

unit vector_unit() {
  static const unit chosen = __builtin_cpu_supports("avx512f") ? unit::avx512
                             : __builtin_cpu_supports("avx2")  ? unit::avx2
                                                               : unit::sse2;
  return chosen;
}

}  // namespace

std::size_t collect_below(const float* query, const coordinate_columns& points, std::size_t n,
                          double limit, std::uint32_t* hits, double* sums) {
  switch (vector_unit()) {
    case unit::avx512:
      return collect_avx512(query, points, n, limit, hits, sums);
    case unit::avx2:
      return collect_avx2(query, points, n, limit, hits, sums);
    case unit::sse2:
      break;
  }
  return collect_sse2(query, points, n, limit, hits, sums);
}

const char* distance_kernel_name() {
  switch (vector_unit()) {
    case unit::avx512:
      return "avx512";
    case unit::avx2:
      return "avx2";
    case unit::sse2:
      break;
  }
  return "sse2";
}
