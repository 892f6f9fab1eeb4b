// The counts of all groups in one pass over the index file's count
// records, jumping over the neighbour records.

#include "inspect/group_counts.h"

bool read_group_counts(result_pair& pair, std::size_t block_bytes,
                       std::vector<std::int32_t>* counts) {
  counts->assign(static_cast<std::size_t>(pair.ngp), 0);
  record_reader indices(pair.indices, block_bytes);
  std::int64_t r = 3;
  for (std::int32_t& count : *counts) {
    std::uint32_t word = 0;
    if (r > pair.common_records || !indices.get(r, &word)) return false;
    count = static_cast<std::int32_t>(word);
    if (count < 0 || count > pair.ngp - 1 || r + count > pair.common_records) return false;
    r += std::int64_t{count} + 1;
  }
  return true;
}
