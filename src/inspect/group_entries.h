// A group's neighbours taken in runs as the readers' blocks hold them, for
// the walks that visit every entry of large files (densities, clusters).

#ifndef ZEL_INSPECT_GROUP_ENTRIES_H
#define ZEL_INSPECT_GROUP_ENTRIES_H

#include <bit>
#include <cstdint>

#include "inspect/result_pair.h"

// Calls visit(j, distance) for the neighbours of the walk's current group,
// nearest first, until visit returns false: the rest of the group is then
// skipped (next_group passes over it without reading it). False when the
// walk stopped in the group.
template <class visitor>
bool for_each_entry(group_walk& walk, visitor&& visit) {
  const unsigned char* distances = nullptr;
  const unsigned char* indices = nullptr;
  std::int32_t n = 0;
  while (walk.next_entries(&distances, &indices, &n)) {
    for (std::int32_t k = 0; k < n; ++k) {
      const auto j = static_cast<std::int32_t>(record_word(indices + 4 * k));
      if (!visit(j, std::bit_cast<float>(record_word(distances + 4 * k)))) return true;
    }
  }
  return !walk.stopped();
}

// A whole walk over pair, visit_group(walk) at every group until it returns
// false. False with the end of a walk that did not finish soundly.
template <class visitor>
bool walk_groups(result_pair& pair, visitor&& visit_group, pair_finding* finding) {
  group_walk walk(pair);
  while (walk.next_group()) {
    if (!visit_group(walk)) break;
  }
  if (walk.end().state == pair_state::sound) return true;
  *finding = walk.end();
  return false;
}

#endif  // ZEL_INSPECT_GROUP_ENTRIES_H
