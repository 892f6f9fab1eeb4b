// Squared distances from one query point to runs of points, computed
// exactly as the stress distance computes them (differences, squares and
// the running sum in double, in coordinate order, no fused multiply-add),
// several points at a time in vector registers. On x86-64 the widest vector
// unit the processor has is chosen the first time the kernel is used;
// elsewhere plain C++ does the same operations lane by lane, with the same
// bits as a result.
//
// Points are held in blocks of 16: the 16 first coordinates, then the 16
// second ones, and so on, and last the 16 points' grid point indices, so
// that a run of points is one stretch of memory that the kernel reads from
// start to end, and a point found needs no lookup elsewhere.

#ifndef ZEL_SEARCH_DISTANCE_KERNEL_H
#define ZEL_SEARCH_DISTANCE_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether the x86-64 vector variants are built, for this header, the k-d
// tree's and the kernel's code alike. Defining ZEL_FORCE_PLAIN_KERNEL
// leaves them out on x86-64 too, so that the build of every other processor
// can be compiled and tested there.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(ZEL_FORCE_PLAIN_KERNEL)
#define ZEL_X86_KERNEL 1
#else
#define ZEL_X86_KERNEL 0
#endif

// The larger of a and b as the x86 vector max gives it: b unless a is
// larger, so b when either is not a number. The plain path takes its
// maxima this way, so that its bounds have the bits of the vector ones.
inline float vector_max(float a, float b) { return a > b ? a : b; }

constexpr int coordinate_count = 5;
constexpr std::size_t block_points = 16;

// Lanes of a block that hold no point: too far from anything to pass any
// test, in single precision (the square overflows) or in double.
constexpr float padding_coordinate = 1e30f;
constexpr std::uint32_t no_point = 0xffffffffu;

// Six cache lines: a block never straddles one more than it needs.
struct alignas(64) point_block {
  float x[coordinate_count][block_points];
  std::uint32_t index[block_points];  // 0-based grid point indices, or no_point
};

// Appends count points as blocks, the last one padded; coordinates(m)
// gives the five coordinates of point m, index(m) its grid point index.
template <typename Coordinates, typename Index>
void append_blocks(std::vector<point_block>& blocks, std::size_t count, Coordinates&& coordinates,
                   Index&& index) {
  point_block empty;
  for (auto& row : empty.x) {
    for (float& c : row) c = padding_coordinate;
  }
  for (std::uint32_t& i : empty.index) i = no_point;
  const std::size_t first = blocks.size();
  blocks.resize(first + (count + block_points - 1) / block_points, empty);
  for (std::size_t m = 0; m < count; ++m) {
    point_block& block = blocks[first + m / block_points];
    const float* x = coordinates(m);
    for (std::size_t k = 0; k < static_cast<std::size_t>(coordinate_count); ++k) {
      block.x[k][m % block_points] = x[k];
    }
    block.index[m % block_points] = index(m);
  }
}

// Writes into hits the grid point indices of the points among the first
// block_count blocks whose squared distance to query is below limit, in
// the order of the blocks, and their sums into sums; returns how many.
// hits and sums must have room for block_count * 16 entries.
std::size_t collect_below(const float* query, const point_block* blocks, std::size_t block_count,
                          double limit, std::uint32_t* hits, double* sums);

// The boxes of up to 16 consecutive blocks: the points of block b lie
// within low[k][b] .. high[k][b] in every coordinate k.
struct alignas(64) block_boxes {
  float low[coordinate_count][block_points];
  float high[coordinate_count][block_points];
};

// The same as collect_below over block_count <= 16 blocks, except that a
// block is not looked at when the squared distance from query to its box,
// computed in single precision, exceeds prune: prune must exceed limit by
// a margin that covers the rounding of that bound.
std::size_t collect_below_boxed(const float* query, const block_boxes& boxes,
                                const point_block* blocks, std::size_t block_count, double limit,
                                float prune, std::uint32_t* hits, double* sums);

// The vector units the kernel can use, narrowest first; plain is none, the
// portable path, and the only one built for processors other than x86-64.
// The widest the processor has is chosen the first time the kernel is used;
// use_vector_unit chooses a narrower one, so that tests cover every variant
// on one machine, and returns false, changing nothing, for one the
// processor lacks or the build leaves out.
enum class vector_unit_kind { plain, sse2, avx2, avx512 };
bool use_vector_unit(vector_unit_kind kind);

// Writes into keys the neighbour keys of the n points found, hits[m] with
// squared distance sums[m], leaving out the point self; returns how many.
// A key holds the bits of the distance above (the square root of the sum,
// rounded to a 32-bit float, as the stress distance computes it) and the
// 1-based index hits[m] + 1 below. keys must have room for n keys.
std::size_t make_keys(const std::uint32_t* hits, const double* sums, std::size_t n,
                      std::uint32_t self, std::uint64_t* keys);

#endif  // ZEL_SEARCH_DISTANCE_KERNEL_H
