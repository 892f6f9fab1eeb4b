// The vectorised squared-distance kernel, with runtime dispatch.
//
// Every lane performs the same operations in the same order as the scalar
// stress distance: d = double(a) - double(b); sum = sum + d * d, from
// k = 0 to 4, starting from 0. The build forbids contraction into FMA, so the
// sums are bit-identical to the scalar ones whatever the vector width.

#include "search/distance_kernel.h"

#include <immintrin.h>

namespace {

std::size_t collect_scalar(const float* query, const coordinate_columns& points, std::size_t begin,
                           std::size_t n, double limit, std::uint32_t* hits, double* sums,
                           std::size_t found) {
  for (std::size_t m = begin; m < n; ++m) {
    double sum = 0.0;
    for (int k = 0; k < coordinate_count; ++k) {
      double d = static_cast<double>(query[k]) - static_cast<double>(points.column[k][m]);
      sum = sum + d * d;
    }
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
  __m128d q[coordinate_count];
  for (int k = 0; k < coordinate_count; ++k) q[k] = _mm_set1_pd(static_cast<double>(query[k]));
  const __m128d bound = _mm_set1_pd(limit);
  std::size_t found = 0;
  std::size_t m = 0;
  for (; m + 2 <= n; m += 2) {
    __m128d sum = _mm_setzero_pd();
    for (int k = 0; k < coordinate_count; ++k) {
      const float* c = points.column[k] + m;
      __m128d p = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c))));
      __m128d d = _mm_sub_pd(q[k], p);
      sum = _mm_add_pd(sum, _mm_mul_pd(d, d));
    }
    int mask = _mm_movemask_pd(_mm_cmplt_pd(sum, bound));
    if (mask != 0) {
      alignas(16) double lanes[2];
      _mm_store_pd(lanes, sum);
      for (int lane = 0; lane < 2; ++lane) {
        if (mask & (1 << lane)) {
          hits[found] = static_cast<std::uint32_t>(m + lane);
          sums[found] = lanes[lane];
          ++found;
        }
      }
    }
  }
  return collect_scalar(query, points, m, n, limit, hits, sums, found);
}

__attribute__((target("avx2"))) std::size_t collect_avx2(const float* query,
                                                         const coordinate_columns& points,
                                                         std::size_t n, double limit,
                                                         std::uint32_t* hits, double* sums) {
  __m256d q[coordinate_count];
  for (int k = 0; k < coordinate_count; ++k) q[k] = _mm256_set1_pd(static_cast<double>(query[k]));
  const __m256d bound = _mm256_set1_pd(limit);
  std::size_t found = 0;
  std::size_t m = 0;
  for (; m + 4 <= n; m += 4) {
    __m256d sum = _mm256_setzero_pd();
    for (int k = 0; k < coordinate_count; ++k) {
      __m256d p = _mm256_cvtps_pd(_mm_loadu_ps(points.column[k] + m));
      __m256d d = _mm256_sub_pd(q[k], p);
      sum = _mm256_add_pd(sum, _mm256_mul_pd(d, d));
    }
    int mask = _mm256_movemask_pd(_mm256_cmp_pd(sum, bound, _CMP_LT_OQ));
    if (mask != 0) {
      alignas(32) double lanes[4];
      _mm256_store_pd(lanes, sum);
      for (int lane = 0; lane < 4; ++lane) {
        if (mask & (1 << lane)) {
          hits[found] = static_cast<std::uint32_t>(m + lane);
          sums[found] = lanes[lane];
          ++found;
        }
      }
    }
  }
  return collect_scalar(query, points, m, n, limit, hits, sums, found);
}

bool use_avx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

}  // namespace

std::size_t collect_below(const float* query, const coordinate_columns& points, std::size_t n,
                          double limit, std::uint32_t* hits, double* sums) {
  if (use_avx2()) return collect_avx2(query, points, n, limit, hits, sums);
  return collect_sse2(query, points, n, limit, hits, sums);
}

const char* distance_kernel_name() { return use_avx2() ? "avx2" : "sse2"; }
