// The vectorised squared-distance kernel, with runtime dispatch on x86-64,
// and its plain form, the only one elsewhere.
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

#if ZEL_X86_KERNEL
// GCC 12's AVX-512 intrinsics start from _mm512_undefined_*() values and
// then warn that these may be used uninitialised: they are not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include <bit>
#include <cmath>

namespace {

constexpr double quick_margin = 1.0 + 1e-4;

float quick_bound(double limit) {
  return std::nextafter(static_cast<float>(limit * quick_margin), INFINITY);
}

double exact_sum(const float* query, const point_block& block, std::size_t lane) {
  double sum = 0.0;
  for (int k = 0; k < coordinate_count; ++k) {
    double d = static_cast<double>(query[k]) - static_cast<double>(block.x[k][lane]);
    sum = sum + d * d;
  }
  return sum;
}

// Lanes of a block that pass the quick test in mask get the exact one.
inline std::size_t keep_exact(const float* query, const point_block& block, unsigned mask,
                              double limit, std::uint32_t* hits, double* sums, std::size_t found) {
  while (mask != 0) {
    const auto lane = static_cast<std::size_t>(__builtin_ctz(mask));
    mask &= mask - 1;
    const double sum = exact_sum(query, block, lane);
    if (sum < limit) {
      hits[found] = block.index[lane];
      sums[found] = sum;
      ++found;
    }
  }
  return found;
}

// Which blocks to search: all of the first count, or those among them
// whose box the query may be within reach of.
struct block_choice {
  std::size_t count;
  const block_boxes* boxes;  // none: every block
  float prune;
};

unsigned first_blocks(std::size_t count) { return (1u << count) - 1u; }

// The chosen blocks lie apart in memory, where the processor does not
// fetch ahead by itself: asked for all at once, they arrive together.
void fetch_blocks(const point_block* blocks, unsigned chosen) {
  while (chosen != 0) {
    const auto b = static_cast<std::size_t>(__builtin_ctz(chosen));
    chosen &= chosen - 1;
    const char* block = reinterpret_cast<const char*>(blocks + b);
    for (std::size_t line = 0; line < sizeof(point_block) / 64; ++line) {
      __builtin_prefetch(block + 64 * line);
    }
  }
}

// ---- Plain C++: every processor -------------------------------------------------

// Lane for lane the operations of the vector variants, in their order, so
// that the same points pass the quick test and the same blocks the box
// test. The lanes of one coordinate lie side by side, and a compiler may
// compute them in vector registers of its own: without fast-math each lane
// still rounds as written.
inline std::size_t plain_block(const float* query, const point_block& block, float bound,
                               double limit, std::uint32_t* hits, double* sums, std::size_t found) {
  float sum[block_points] = {};
  for (int k = 0; k < coordinate_count; ++k) {
    for (std::size_t lane = 0; lane < block_points; ++lane) {
      const float d = query[k] - block.x[k][lane];
      sum[lane] = sum[lane] + d * d;
    }
  }
  unsigned mask = 0;
  for (std::size_t lane = 0; lane < block_points; ++lane) {
    mask |= static_cast<unsigned>(sum[lane] <= bound) << lane;
  }
  if (mask != 0) found = keep_exact(query, block, mask, limit, hits, sums, found);
  return found;
}

inline unsigned plain_boxes(const float* query, const block_boxes& boxes, float prune) {
  float bound[block_points] = {};
  for (int k = 0; k < coordinate_count; ++k) {
    for (std::size_t lane = 0; lane < block_points; ++lane) {
      const float below = boxes.low[k][lane] - query[k];
      const float above = query[k] - boxes.high[k][lane];
      const float gap = vector_max(vector_max(below, above), 0.0f);
      bound[lane] = bound[lane] + gap * gap;
    }
  }
  unsigned mask = 0;
  for (std::size_t lane = 0; lane < block_points; ++lane) {
    mask |= static_cast<unsigned>(bound[lane] <= prune) << lane;
  }
  return mask;
}

// Out of line, as the AVX2 and AVX-512 variants are: inlined into the
// choice among them, it would make that a larger function for them all.
[[gnu::noinline]] std::size_t collect_plain(const float* query, const point_block* blocks,
                                            const block_choice& choice, double limit,
                                            std::uint32_t* hits, double* sums) {
  const float bound = quick_bound(limit);
  std::size_t found = 0;
  if (choice.boxes == nullptr) {
    for (std::size_t b = 0; b < choice.count; ++b) {
      found = plain_block(query, blocks[b], bound, limit, hits, sums, found);
    }
    return found;
  }
  unsigned chosen = plain_boxes(query, *choice.boxes, choice.prune) & first_blocks(choice.count);
  fetch_blocks(blocks, chosen);
  while (chosen != 0) {
    const auto b = static_cast<std::size_t>(__builtin_ctz(chosen));
    chosen &= chosen - 1;
    found = plain_block(query, blocks[b], bound, limit, hits, sums, found);
  }
  return found;
}

#if ZEL_X86_KERNEL

// ---- SSE2: every x86-64 processor --------------------------------------------

struct sse2_query {
  __m128 q[coordinate_count];
  __m128 bound;
};

inline std::size_t sse2_block(const float* query, const sse2_query& s, const point_block& block,
                              double limit, std::uint32_t* hits, double* sums, std::size_t found) {
  unsigned mask = 0;
  for (std::size_t part = 0; part < block_points; part += 4) {
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < coordinate_count; ++k) {
      __m128 d = _mm_sub_ps(s.q[k], _mm_load_ps(block.x[k] + part));
      sum = _mm_add_ps(sum, _mm_mul_ps(d, d));
    }
    mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(sum, s.bound))) << part;
  }
  if (mask != 0) found = keep_exact(query, block, mask, limit, hits, sums, found);
  return found;
}

// The blocks whose box bound is at most prune, as a mask.
inline unsigned sse2_boxes(const sse2_query& s, const block_boxes& boxes, float prune) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 most = _mm_set1_ps(prune);
  unsigned mask = 0;
  for (std::size_t part = 0; part < block_points; part += 4) {
    __m128 bound = zero;
    for (int k = 0; k < coordinate_count; ++k) {
      const __m128 below = _mm_sub_ps(_mm_load_ps(boxes.low[k] + part), s.q[k]);
      const __m128 above = _mm_sub_ps(s.q[k], _mm_load_ps(boxes.high[k] + part));
      const __m128 gap = _mm_max_ps(_mm_max_ps(below, above), zero);
      bound = _mm_add_ps(bound, _mm_mul_ps(gap, gap));
    }
    mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(bound, most))) << part;
  }
  return mask;
}

std::size_t collect_sse2(const float* query, const point_block* blocks, const block_choice& choice,
                         double limit, std::uint32_t* hits, double* sums) {
  sse2_query s;
  for (int k = 0; k < coordinate_count; ++k) s.q[k] = _mm_set1_ps(query[k]);
  s.bound = _mm_set1_ps(quick_bound(limit));
  std::size_t found = 0;
  if (choice.boxes == nullptr) {
    for (std::size_t b = 0; b < choice.count; ++b) {
      found = sse2_block(query, s, blocks[b], limit, hits, sums, found);
    }
    return found;
  }
  unsigned chosen = sse2_boxes(s, *choice.boxes, choice.prune) & first_blocks(choice.count);
  fetch_blocks(blocks, chosen);
  while (chosen != 0) {
    const auto b = static_cast<std::size_t>(__builtin_ctz(chosen));
    chosen &= chosen - 1;
    found = sse2_block(query, s, blocks[b], limit, hits, sums, found);
  }
  return found;
}

// ---- AVX2 ----------------------------------------------------------------------

struct avx2_query {
  __m256 q[coordinate_count];
  __m256 bound;
};

__attribute__((target("avx2"))) inline std::size_t avx2_block(const float* query,
                                                              const avx2_query& s,
                                                              const point_block& block,
                                                              double limit, std::uint32_t* hits,
                                                              double* sums, std::size_t found) {
  unsigned mask = 0;
  for (std::size_t part = 0; part < block_points; part += 8) {
    __m256 sum = _mm256_setzero_ps();
    for (int k = 0; k < coordinate_count; ++k) {
      __m256 d = _mm256_sub_ps(s.q[k], _mm256_load_ps(block.x[k] + part));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(d, d));
    }
    mask |= static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(sum, s.bound, _CMP_LE_OQ)))
            << part;
  }
  if (mask != 0) found = keep_exact(query, block, mask, limit, hits, sums, found);
  return found;
}

__attribute__((target("avx2"))) inline unsigned avx2_boxes(const avx2_query& s,
                                                           const block_boxes& boxes, float prune) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 most = _mm256_set1_ps(prune);
  unsigned mask = 0;
  for (std::size_t part = 0; part < block_points; part += 8) {
    __m256 bound = zero;
    for (int k = 0; k < coordinate_count; ++k) {
      const __m256 below = _mm256_sub_ps(_mm256_load_ps(boxes.low[k] + part), s.q[k]);
      const __m256 above = _mm256_sub_ps(s.q[k], _mm256_load_ps(boxes.high[k] + part));
      const __m256 gap = _mm256_max_ps(_mm256_max_ps(below, above), zero);
      bound = _mm256_add_ps(bound, _mm256_mul_ps(gap, gap));
    }
    mask |= static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(bound, most, _CMP_LE_OQ)))
            << part;
  }
  return mask;
}

__attribute__((target("avx2"))) std::size_t collect_avx2(const float* query,
                                                         const point_block* blocks,
                                                         const block_choice& choice, double limit,
                                                         std::uint32_t* hits, double* sums) {
  avx2_query s;
  for (int k = 0; k < coordinate_count; ++k) s.q[k] = _mm256_set1_ps(query[k]);
  s.bound = _mm256_set1_ps(quick_bound(limit));
  std::size_t found = 0;
  if (choice.boxes == nullptr) {
    for (std::size_t b = 0; b < choice.count; ++b) {
      found = avx2_block(query, s, blocks[b], limit, hits, sums, found);
    }
    return found;
  }
  unsigned chosen = avx2_boxes(s, *choice.boxes, choice.prune) & first_blocks(choice.count);
  fetch_blocks(blocks, chosen);
  while (chosen != 0) {
    const auto b = static_cast<std::size_t>(__builtin_ctz(chosen));
    chosen &= chosen - 1;
    found = avx2_block(query, s, blocks[b], limit, hits, sums, found);
  }
  return found;
}

// ---- AVX-512 -------------------------------------------------------------------

// The exact sums of the eight points of a block from lane first on, in
// double, lane for lane the same operations as exact_sum.
__attribute__((target("avx512f"))) inline __m512d exact_sums8(const __m512d* q,
                                                              const point_block& block,
                                                              std::size_t first) {
  __m512d sum = _mm512_setzero_pd();
  for (int k = 0; k < coordinate_count; ++k) {
    __m512d p = _mm512_cvtps_pd(_mm256_load_ps(block.x[k] + first));
    __m512d d = _mm512_sub_pd(q[k], p);
    sum = _mm512_add_pd(sum, _mm512_mul_pd(d, d));
  }
  return sum;
}

struct avx512_query {
  __m512 q[coordinate_count];
  __m512d qd[coordinate_count];
  __m512 bound;
  __m512d exact_bound;
};

__attribute__((target("avx512f"))) inline std::size_t avx512_block(const avx512_query& s,
                                                                   const point_block& block,
                                                                   std::uint32_t* hits,
                                                                   double* sums,
                                                                   std::size_t found) {
  __m512 sum = _mm512_setzero_ps();
  for (int k = 0; k < coordinate_count; ++k) {
    __m512 d = _mm512_sub_ps(s.q[k], _mm512_load_ps(block.x[k]));
    sum = _mm512_add_ps(sum, _mm512_mul_ps(d, d));
  }
  const __mmask16 quick = _mm512_cmp_ps_mask(sum, s.bound, _CMP_LE_OQ);
  if (quick == 0) return found;
  // The exact test for the lanes that passed, eight at a time, and the
  // survivors packed into hits and sums in increasing position.
  for (std::size_t half = 0; half < 2; ++half) {
    const auto candidates = static_cast<__mmask8>(quick >> (8 * half));
    if (candidates == 0) continue;
    const __m512d exact = exact_sums8(s.qd, block, 8 * half);
    const __mmask8 keep = _mm512_mask_cmp_pd_mask(candidates, exact, s.exact_bound, _CMP_LT_OQ);
    if (keep == 0) continue;
    _mm512_mask_compressstoreu_pd(sums + found, keep, exact);
    const __m256i indices =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(block.index + 8 * half));
    _mm512_mask_compressstoreu_epi32(hits + found, static_cast<__mmask16>(keep),
                                     _mm512_castsi256_si512(indices));
    found += static_cast<std::size_t>(__builtin_popcount(keep));
  }
  return found;
}

__attribute__((target("avx512f"))) inline unsigned avx512_boxes(const avx512_query& s,
                                                                const block_boxes& boxes,
                                                                float prune) {
  const __m512 zero = _mm512_setzero_ps();
  __m512 bound = zero;
  for (int k = 0; k < coordinate_count; ++k) {
    const __m512 below = _mm512_sub_ps(_mm512_load_ps(boxes.low[k]), s.q[k]);
    const __m512 above = _mm512_sub_ps(s.q[k], _mm512_load_ps(boxes.high[k]));
    const __m512 gap = _mm512_max_ps(_mm512_max_ps(below, above), zero);
    bound = _mm512_add_ps(bound, _mm512_mul_ps(gap, gap));
  }
  return _mm512_cmp_ps_mask(bound, _mm512_set1_ps(prune), _CMP_LE_OQ);
}

__attribute__((target("avx512f"))) std::size_t collect_avx512(const float* query,
                                                              const point_block* blocks,
                                                              const block_choice& choice,
                                                              double limit, std::uint32_t* hits,
                                                              double* sums) {
  avx512_query s;
  for (int k = 0; k < coordinate_count; ++k) {
    s.q[k] = _mm512_set1_ps(query[k]);
    s.qd[k] = _mm512_set1_pd(static_cast<double>(query[k]));
  }
  s.bound = _mm512_set1_ps(quick_bound(limit));
  s.exact_bound = _mm512_set1_pd(limit);
  std::size_t found = 0;
  if (choice.boxes == nullptr) {
    for (std::size_t b = 0; b < choice.count; ++b) {
      found = avx512_block(s, blocks[b], hits, sums, found);
    }
    return found;
  }
  unsigned chosen = avx512_boxes(s, *choice.boxes, choice.prune) & first_blocks(choice.count);
  fetch_blocks(blocks, chosen);
  while (chosen != 0) {
    const auto b = static_cast<std::size_t>(__builtin_ctz(chosen));
    chosen &= chosen - 1;
    found = avx512_block(s, blocks[b], hits, sums, found);
  }
  return found;
}

#endif  // ZEL_X86_KERNEL

// The keys of n points found: the distance bits above, the 1-based index
// below, as neighbour keys pack them, leaving out the point self. The
// distance is the square root of the sum rounded to float; both are
// correctly rounded operations in vector registers as in scalar ones, so
// the bits are those of the plain computation. Done over whole runs of
// sums, every lane of the slow square root does useful work.
std::size_t keys_scalar(const std::uint32_t* hits, const double* sums, std::size_t n,
                        std::uint32_t self, std::uint64_t* keys) {
  std::size_t made = 0;
  for (std::size_t m = 0; m < n; ++m) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(std::sqrt(sums[m])));
    keys[made] = static_cast<std::uint64_t>(bits) << 32 | (hits[m] + 1);
    made += hits[m] != self ? 1 : 0;
  }
  return made;
}

#if ZEL_X86_KERNEL

std::size_t keys_sse2(const std::uint32_t* hits, const double* sums, std::size_t n,
                      std::uint32_t self, std::uint64_t* keys) {
  std::size_t made = 0, m = 0;
  alignas(16) std::uint32_t bits[4];
  for (; m + 2 <= n; m += 2) {
    const __m128 rounded = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_loadu_pd(sums + m)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bits), _mm_castps_si128(rounded));
    for (std::size_t k = 0; k < 2; ++k) {
      keys[made] = static_cast<std::uint64_t>(bits[k]) << 32 | (hits[m + k] + 1);
      made += hits[m + k] != self ? 1 : 0;
    }
  }
  return made + keys_scalar(hits + m, sums + m, n - m, self, keys + made);
}

__attribute__((target("avx2"))) std::size_t keys_avx2(const std::uint32_t* hits, const double* sums,
                                                      std::size_t n, std::uint32_t self,
                                                      std::uint64_t* keys) {
  std::size_t made = 0, m = 0;
  alignas(16) std::uint32_t bits[4];
  for (; m + 4 <= n; m += 4) {
    const __m128 rounded = _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_loadu_pd(sums + m)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bits), _mm_castps_si128(rounded));
    for (std::size_t k = 0; k < 4; ++k) {
      keys[made] = static_cast<std::uint64_t>(bits[k]) << 32 | (hits[m + k] + 1);
      made += hits[m + k] != self ? 1 : 0;
    }
  }
  return made + keys_scalar(hits + m, sums + m, n - m, self, keys + made);
}

__attribute__((target("avx512f"))) std::size_t keys_avx512(const std::uint32_t* hits,
                                                           const double* sums, std::size_t n,
                                                           std::uint32_t self,
                                                           std::uint64_t* keys) {
  std::size_t made = 0, m = 0;
  const __m256i one = _mm256_set1_epi32(1);
  const __m512i own = _mm512_set1_epi64(static_cast<long long>(self));
  for (; m + 8 <= n; m += 8) {
    const __m256 rounded = _mm512_cvtpd_ps(_mm512_sqrt_pd(_mm512_loadu_pd(sums + m)));
    const __m256i found = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hits + m));
    const __m512i high = _mm512_slli_epi64(_mm512_cvtepu32_epi64(_mm256_castps_si256(rounded)), 32);
    const __m512i low = _mm512_cvtepu32_epi64(_mm256_add_epi32(found, one));
    const __mmask8 others = _mm512_cmpneq_epi64_mask(_mm512_cvtepu32_epi64(found), own);
    _mm512_mask_compressstoreu_epi64(keys + made, others, _mm512_or_si512(high, low));
    made += static_cast<std::size_t>(__builtin_popcount(others));
  }
  return made + keys_scalar(hits + m, sums + m, n - m, self, keys + made);
}

#endif  // ZEL_X86_KERNEL

vector_unit_kind widest_kind() {
#if ZEL_X86_KERNEL
  return __builtin_cpu_supports("avx512f") ? vector_unit_kind::avx512
         : __builtin_cpu_supports("avx2")  ? vector_unit_kind::avx2
                                           : vector_unit_kind::sse2;
#else
  return vector_unit_kind::plain;
#endif
}

// Chosen at the first call, from any thread: the initialisation of a
// static is done once.
vector_unit_kind& chosen_kind() {
  static vector_unit_kind chosen = widest_kind();
  return chosen;
}

}  // namespace

bool use_vector_unit(vector_unit_kind kind) {
  if (static_cast<int>(kind) > static_cast<int>(widest_kind())) return false;
  chosen_kind() = kind;
  return true;
}

namespace {

std::size_t collect(const float* query, const point_block* blocks, const block_choice& choice,
                    double limit, std::uint32_t* hits, double* sums) {
  switch (chosen_kind()) {
#if ZEL_X86_KERNEL
    case vector_unit_kind::avx512:
      return collect_avx512(query, blocks, choice, limit, hits, sums);
    case vector_unit_kind::avx2:
      return collect_avx2(query, blocks, choice, limit, hits, sums);
    case vector_unit_kind::sse2:
      return collect_sse2(query, blocks, choice, limit, hits, sums);
#else
    case vector_unit_kind::avx512:  // not built: use_vector_unit refuses them
    case vector_unit_kind::avx2:
    case vector_unit_kind::sse2:
#endif
    case vector_unit_kind::plain:
      break;
  }
  return collect_plain(query, blocks, choice, limit, hits, sums);
}

}  // namespace

std::size_t collect_below(const float* query, const point_block* blocks, std::size_t block_count,
                          double limit, std::uint32_t* hits, double* sums) {
  return collect(query, blocks, block_choice{block_count, nullptr, 0.0f}, limit, hits, sums);
}

std::size_t collect_below_boxed(const float* query, const block_boxes& boxes,
                                const point_block* blocks, std::size_t block_count, double limit,
                                float prune, std::uint32_t* hits, double* sums) {
  return collect(query, blocks, block_choice{block_count, &boxes, prune}, limit, hits, sums);
}

std::size_t make_keys(const std::uint32_t* hits, const double* sums, std::size_t n,
                      std::uint32_t self, std::uint64_t* keys) {
  switch (chosen_kind()) {
#if ZEL_X86_KERNEL
    case vector_unit_kind::avx512:
      return keys_avx512(hits, sums, n, self, keys);
    case vector_unit_kind::avx2:
      return keys_avx2(hits, sums, n, self, keys);
    case vector_unit_kind::sse2:
      return keys_sse2(hits, sums, n, self, keys);
#else
    case vector_unit_kind::avx512:  // not built: use_vector_unit refuses them
    case vector_unit_kind::avx2:
    case vector_unit_kind::sse2:
#endif
    case vector_unit_kind::plain:
      break;
  }
  return keys_scalar(hits, sums, n, self, keys);
}
