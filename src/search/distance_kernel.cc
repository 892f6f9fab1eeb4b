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

#include "search/neighbour_order.h"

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

// ---- The block walk, written once for every unit -----------------------------

// A unit prepares its query once (prepare), tests one block's 16 points
// (block: the quick test, then the exact one, survivors appended to hits
// and sums) and 16 boxes at once (boxes: a mask of the blocks within
// prune). Always inlined into each unit's entry point below, which carries
// the unit's target: the unit's own inline steps are then compiled for it.
template <typename unit>
[[gnu::always_inline]] inline std::size_t walk_blocks(const typename unit::query& s,
                                                      const point_block* blocks,
                                                      const block_choice& choice,
                                                      std::uint32_t* hits, double* sums) {
  std::size_t found = 0;
  if (choice.boxes == nullptr) {
    for (std::size_t b = 0; b < choice.count; ++b)
      found = unit::block(s, blocks[b], hits, sums, found);
    return found;
  }
  unsigned chosen = unit::boxes(s, *choice.boxes, choice.prune) & first_blocks(choice.count);
  fetch_blocks(blocks, chosen);
  while (chosen != 0) {
    const auto b = static_cast<std::size_t>(__builtin_ctz(chosen));
    chosen &= chosen - 1;
    found = unit::block(s, blocks[b], hits, sums, found);
  }
  return found;
}

// The keys of n points found: the distance bits above, the 1-based index
// below, as key_from_bits packs them, leaving out the point self. The
// distance is the square root of the sum rounded to float; both are
// correctly rounded operations in vector registers as in scalar ones, so
// the bits are those of the plain computation. A unit rounds width sums at
// a time (unit::keys), done over whole runs of sums so that every lane of
// the slow square root does useful work; the rest goes lane by lane.
inline std::size_t pack_key(std::uint32_t bits, std::uint32_t hit, std::uint32_t self,
                            std::uint64_t* keys, std::size_t made) {
  keys[made] = key_from_bits(bits, hit + 1);
  return made + (hit != self ? 1 : 0);
}

std::size_t keys_scalar(const std::uint32_t* hits, const double* sums, std::size_t n,
                        std::uint32_t self, std::uint64_t* keys) {
  std::size_t made = 0;
  for (std::size_t m = 0; m < n; ++m) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(std::sqrt(sums[m])));
    made = pack_key(bits, hits[m], self, keys, made);
  }
  return made;
}

template <typename unit>
[[gnu::always_inline]] inline std::size_t walk_keys(const std::uint32_t* hits, const double* sums,
                                                    std::size_t n, std::uint32_t self,
                                                    std::uint64_t* keys) {
  std::size_t made = 0, m = 0;
  for (; m + unit::width <= n; m += unit::width)
    made = unit::keys(hits + m, sums + m, self, keys, made);
  return made + keys_scalar(hits + m, sums + m, n - m, self, keys + made);
}

// ---- Plain C++: every processor -------------------------------------------------

// Lane for lane the operations of the vector units, in their order, so that
// the same points pass the quick test and the same blocks the box test. The
// lanes of one coordinate lie side by side, and a compiler may compute them
// in vector registers of its own: without fast-math each lane still rounds
// as written.
struct plain_unit {
  struct query {
    const float* q;
    float bound;
    double limit;
  };
  static query prepare(const float* q, double limit) { return {q, quick_bound(limit), limit}; }

  static std::size_t block(const query& s, const point_block& block, std::uint32_t* hits,
                           double* sums, std::size_t found) {
    float sum[block_points] = {};
    for (int k = 0; k < coordinate_count; ++k) {
      for (std::size_t lane = 0; lane < block_points; ++lane) {
        const float d = s.q[k] - block.x[k][lane];
        sum[lane] = sum[lane] + d * d;
      }
    }
    unsigned mask = 0;
    for (std::size_t lane = 0; lane < block_points; ++lane) {
      mask |= static_cast<unsigned>(sum[lane] <= s.bound) << lane;
    }
    if (mask != 0) found = keep_exact(s.q, block, mask, s.limit, hits, sums, found);
    return found;
  }

  static unsigned boxes(const query& s, const block_boxes& boxes, float prune) {
    float bound[block_points] = {};
    for (int k = 0; k < coordinate_count; ++k) {
      for (std::size_t lane = 0; lane < block_points; ++lane) {
        const float below = boxes.low[k][lane] - s.q[k];
        const float above = s.q[k] - boxes.high[k][lane];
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
};

// Out of line, as the vector units' entry points are: inlined into the
// dispatch, it would make that a larger function for them all.
[[gnu::noinline]] std::size_t collect_plain(const float* query, const point_block* blocks,
                                            const block_choice& choice, double limit,
                                            std::uint32_t* hits, double* sums) {
  return walk_blocks<plain_unit>(plain_unit::prepare(query, limit), blocks, choice, hits, sums);
}

#if ZEL_X86_KERNEL

// ---- SSE2: every x86-64 processor --------------------------------------------

struct sse2_unit {
  struct query {
    const float* scalar;
    __m128 q[coordinate_count];
    __m128 bound;
    double limit;
  };
  static query prepare(const float* q, double limit) {
    query s;
    s.scalar = q;
    for (int k = 0; k < coordinate_count; ++k) s.q[k] = _mm_set1_ps(q[k]);
    s.bound = _mm_set1_ps(quick_bound(limit));
    s.limit = limit;
    return s;
  }

  static std::size_t block(const query& s, const point_block& block, std::uint32_t* hits,
                           double* sums, std::size_t found) {
    unsigned mask = 0;
    for (std::size_t part = 0; part < block_points; part += 4) {
      __m128 sum = _mm_setzero_ps();
      for (int k = 0; k < coordinate_count; ++k) {
        __m128 d = _mm_sub_ps(s.q[k], _mm_load_ps(block.x[k] + part));
        sum = _mm_add_ps(sum, _mm_mul_ps(d, d));
      }
      mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(sum, s.bound))) << part;
    }
    if (mask != 0) found = keep_exact(s.scalar, block, mask, s.limit, hits, sums, found);
    return found;
  }

  static unsigned boxes(const query& s, const block_boxes& boxes, float prune) {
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

  static constexpr std::size_t width = 2;
  static std::size_t keys(const std::uint32_t* hits, const double* sums, std::uint32_t self,
                          std::uint64_t* keys, std::size_t made) {
    alignas(16) std::uint32_t bits[4];
    const __m128 rounded = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_loadu_pd(sums)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bits), _mm_castps_si128(rounded));
    for (std::size_t k = 0; k < width; ++k) made = pack_key(bits[k], hits[k], self, keys, made);
    return made;
  }
};

std::size_t collect_sse2(const float* query, const point_block* blocks, const block_choice& choice,
                         double limit, std::uint32_t* hits, double* sums) {
  return walk_blocks<sse2_unit>(sse2_unit::prepare(query, limit), blocks, choice, hits, sums);
}

std::size_t keys_sse2(const std::uint32_t* hits, const double* sums, std::size_t n,
                      std::uint32_t self, std::uint64_t* keys) {
  return walk_keys<sse2_unit>(hits, sums, n, self, keys);
}

// ---- AVX2 ----------------------------------------------------------------------

#define ZEL_AVX2 __attribute__((target("avx2")))

struct avx2_unit {
  struct query {
    const float* scalar;
    __m256 q[coordinate_count];
    __m256 bound;
    double limit;
  };
  ZEL_AVX2 static query prepare(const float* q, double limit) {
    query s;
    s.scalar = q;
    for (int k = 0; k < coordinate_count; ++k) s.q[k] = _mm256_set1_ps(q[k]);
    s.bound = _mm256_set1_ps(quick_bound(limit));
    s.limit = limit;
    return s;
  }

  ZEL_AVX2 static std::size_t block(const query& s, const point_block& block, std::uint32_t* hits,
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
    if (mask != 0) found = keep_exact(s.scalar, block, mask, s.limit, hits, sums, found);
    return found;
  }

  ZEL_AVX2 static unsigned boxes(const query& s, const block_boxes& boxes, float prune) {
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

  static constexpr std::size_t width = 4;
  ZEL_AVX2 static std::size_t keys(const std::uint32_t* hits, const double* sums,
                                   std::uint32_t self, std::uint64_t* keys, std::size_t made) {
    alignas(16) std::uint32_t bits[4];
    const __m128 rounded = _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_loadu_pd(sums)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bits), _mm_castps_si128(rounded));
    for (std::size_t k = 0; k < width; ++k) made = pack_key(bits[k], hits[k], self, keys, made);
    return made;
  }
};

ZEL_AVX2 std::size_t collect_avx2(const float* query, const point_block* blocks,
                                  const block_choice& choice, double limit, std::uint32_t* hits,
                                  double* sums) {
  return walk_blocks<avx2_unit>(avx2_unit::prepare(query, limit), blocks, choice, hits, sums);
}

ZEL_AVX2 std::size_t keys_avx2(const std::uint32_t* hits, const double* sums, std::size_t n,
                               std::uint32_t self, std::uint64_t* keys) {
  return walk_keys<avx2_unit>(hits, sums, n, self, keys);
}

// ---- AVX-512 -------------------------------------------------------------------

#define ZEL_AVX512 __attribute__((target("avx512f")))

struct avx512_unit {
  struct query {
    __m512 q[coordinate_count];
    __m512d qd[coordinate_count];
    __m512 bound;
    __m512d exact_bound;
  };
  ZEL_AVX512 static query prepare(const float* q, double limit) {
    query s;
    for (int k = 0; k < coordinate_count; ++k) {
      s.q[k] = _mm512_set1_ps(q[k]);
      s.qd[k] = _mm512_set1_pd(static_cast<double>(q[k]));
    }
    s.bound = _mm512_set1_ps(quick_bound(limit));
    s.exact_bound = _mm512_set1_pd(limit);
    return s;
  }

  // The exact sums of the eight points of a block from lane first on, in
  // double, lane for lane the same operations as exact_sum.
  ZEL_AVX512 static __m512d exact_sums8(const query& s, const point_block& block,
                                        std::size_t first) {
    __m512d sum = _mm512_setzero_pd();
    for (int k = 0; k < coordinate_count; ++k) {
      __m512d p = _mm512_cvtps_pd(_mm256_load_ps(block.x[k] + first));
      __m512d d = _mm512_sub_pd(s.qd[k], p);
      sum = _mm512_add_pd(sum, _mm512_mul_pd(d, d));
    }
    return sum;
  }

  ZEL_AVX512 static std::size_t block(const query& s, const point_block& block, std::uint32_t* hits,
                                      double* sums, std::size_t found) {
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
      const __m512d exact = exact_sums8(s, block, 8 * half);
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

  ZEL_AVX512 static unsigned boxes(const query& s, const block_boxes& boxes, float prune) {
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

  // Eight keys at once, packed in the registers as key_from_bits packs
  // one (the direct test of the kernel holds them to the plain unit's), and
  // the point self squeezed out by a compressing store.
  static constexpr std::size_t width = 8;
  ZEL_AVX512 static std::size_t keys(const std::uint32_t* hits, const double* sums,
                                     std::uint32_t self, std::uint64_t* keys, std::size_t made) {
    const __m256 rounded = _mm512_cvtpd_ps(_mm512_sqrt_pd(_mm512_loadu_pd(sums)));
    const __m256i found = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hits));
    const __m512i high = _mm512_slli_epi64(_mm512_cvtepu32_epi64(_mm256_castps_si256(rounded)), 32);
    const __m512i low = _mm512_cvtepu32_epi64(_mm256_add_epi32(found, _mm256_set1_epi32(1)));
    const __mmask8 others = _mm512_cmpneq_epi64_mask(
        _mm512_cvtepu32_epi64(found), _mm512_set1_epi64(static_cast<long long>(self)));
    _mm512_mask_compressstoreu_epi64(keys + made, others, _mm512_or_si512(high, low));
    return made + static_cast<std::size_t>(__builtin_popcount(others));
  }
};

ZEL_AVX512 std::size_t collect_avx512(const float* query, const point_block* blocks,
                                      const block_choice& choice, double limit, std::uint32_t* hits,
                                      double* sums) {
  return walk_blocks<avx512_unit>(avx512_unit::prepare(query, limit), blocks, choice, hits, sums);
}

ZEL_AVX512 std::size_t keys_avx512(const std::uint32_t* hits, const double* sums, std::size_t n,
                                   std::uint32_t self, std::uint64_t* keys) {
  return walk_keys<avx512_unit>(hits, sums, n, self, keys);
}

#undef ZEL_AVX2
#undef ZEL_AVX512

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

// Each unit's two entry points, in the order of vector_unit_kind; the
// units a build leaves out are not in it, and use_vector_unit never
// chooses them.
struct kernel_unit {
  std::size_t (*collect)(const float* query, const point_block* blocks, const block_choice& choice,
                         double limit, std::uint32_t* hits, double* sums);
  std::size_t (*keys)(const std::uint32_t* hits, const double* sums, std::size_t n,
                      std::uint32_t self, std::uint64_t* keys);
};

constexpr kernel_unit units[] = {
    {collect_plain, keys_scalar},
#if ZEL_X86_KERNEL
    {collect_sse2, keys_sse2},
    {collect_avx2, keys_avx2},
    {collect_avx512, keys_avx512},
#endif
};

const kernel_unit& chosen_unit() { return units[static_cast<std::size_t>(chosen_kind())]; }

}  // namespace

std::size_t collect_below(const float* query, const point_block* blocks, std::size_t block_count,
                          double limit, std::uint32_t* hits, double* sums) {
  return chosen_unit().collect(query, blocks, block_choice{block_count, nullptr, 0.0f}, limit, hits,
                               sums);
}

std::size_t collect_below_boxed(const float* query, const block_boxes& boxes,
                                const point_block* blocks, std::size_t block_count, double limit,
                                float prune, std::uint32_t* hits, double* sums) {
  return chosen_unit().collect(query, blocks, block_choice{block_count, &boxes, prune}, limit, hits,
                               sums);
}

std::size_t make_keys(const std::uint32_t* hits, const double* sums, std::size_t n,
                      std::uint32_t self, std::uint64_t* keys) {
  return chosen_unit().keys(hits, sums, n, self, keys);
}
