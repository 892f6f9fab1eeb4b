// The check of a pair of result files: every property that the two files
// of a complete run have, in the order a reader meets them, stopping at the
// first one broken.
//
//   whole records      each file's length is a multiple of 4 bytes
//   identical headers  records 1 (threshold) and 2 (NGP) agree bit for bit
//   threshold          0 < t <= 2
//   identical counts   each group's count record agrees in both files
//   count range        0 <= count <= NGP - 1
//   index range        every neighbour lies in 1..NGP
//   not itself         no grid point lists itself
//   distance range     every distance d has 0 <= d < t
//   distance order     distances never decrease within a group
//   tie order          equal distances stand in increasing index order
//   distinct indices   no grid point lists a neighbour twice
//   trailing records   nothing follows the last group
//   equal lengths      neither file goes on after the last group
//   symmetry           j lists i at d exactly when i lists j at d, bit for
//                      bit (so the sum of the counts is even)
//
// A pair that a run left when it ended early is incomplete rather than
// corrupt: each file ends after a whole record, wherever that is, and the
// pair is sound as far as both files go, symmetry among the groups whole in
// both included; what the longer file holds beyond the other is checked as
// far as one file can be (counts, ranges, order, distinct indices), since a
// killed run leaves no other kind of record there either.

#ifndef ZEL_INSPECT_PAIR_CHECK_H
#define ZEL_INSPECT_PAIR_CHECK_H

#include <cstdint>
#include <string>

#include "inspect/result_pair.h"

struct pair_summary {
  std::int32_t ngp = 0;
  float threshold = 0;
  std::int64_t entries = 0;  // neighbour records read: twice the pairs of a sound pair
};

pair_finding check_pair(const std::string& distance_name, const std::string& index_name,
                        pair_summary* summary);

#endif  // ZEL_INSPECT_PAIR_CHECK_H
