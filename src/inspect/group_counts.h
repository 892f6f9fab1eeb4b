// Every group's count, read from the index file alone: where every entry
// of a sound pair counts (a density at s = t, DBSCAN at eps = t, since every
// stored distance lies below t), the counts are all a first walk needs, and
// they cost one file's blocks instead of both files' entries.

#ifndef ZEL_INSPECT_GROUP_COUNTS_H
#define ZEL_INSPECT_GROUP_COUNTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "inspect/result_pair.h"

// The NGP counts in *counts, read as seek_group reads them. False, with
// nothing said, where the counts do not make whole groups in range: the
// caller's walk over the groups then finds and names the fault.
bool read_group_counts(result_pair& pair, std::size_t block_bytes,
                       std::vector<std::int32_t>* counts);

#endif  // ZEL_INSPECT_GROUP_COUNTS_H
