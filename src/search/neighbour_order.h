// The order of a neighbour list: increasing distance, equal distances in
// increasing index order. A non-negative float's bits order like its value,
// so one 64-bit key (distance bits above, index below) sorts both at once.

#ifndef ZEL_SEARCH_NEIGHBOUR_ORDER_H
#define ZEL_SEARCH_NEIGHBOUR_ORDER_H

#include <bit>
#include <cstdint>
#include <vector>

inline std::uint64_t key_from_bits(std::uint32_t distance_bits, std::uint32_t index) {
  return (static_cast<std::uint64_t>(distance_bits) << 32) | index;
}
inline std::uint64_t neighbour_key(float distance, std::uint32_t index) {
  return key_from_bits(std::bit_cast<std::uint32_t>(distance), index);
}
inline float key_distance(std::uint64_t key) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(key >> 32));
}
inline std::uint32_t key_index(std::uint64_t key) { return static_cast<std::uint32_t>(key); }

// Working space of the sort, kept from one list to the next.
struct sort_space {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint64_t> sorted;
  std::vector<std::uint32_t> distances;
  std::vector<std::uint32_t> indices;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> buckets;
};

// Where a sorted list goes: each key as the two records it becomes, its
// distance bits and its index, in two tables.
struct sorted_records {
  std::uint32_t* distances;
  std::uint32_t* indices;
};

// Writes the n keys ascending into out: the search sorts a list straight
// into the memory it is written to the files from. in_index_order says that
// the keys already come in increasing index order, as brute force finds
// them: a stable sort by distance alone then finishes the job.
void sort_neighbour_keys(const std::uint64_t* keys, std::size_t n, sorted_records out,
                         sort_space& space, bool in_index_order = false);

// Sorts keys stably by key >> 32, which must be below 2^bits, with the
// same radix passes: the search puts a batch's grid points (their index
// below) in the order of their places in the tree (above) with it.
void sort_by_high_bits(std::vector<std::uint64_t>& keys, sort_space& space, unsigned bits);

#endif  // ZEL_SEARCH_NEIGHBOUR_ORDER_H
