// The check of a pair of result files: every property that the two files
// of a complete run have, in the order a reader meets them, stopping at the
// first one broken.
//
//   whole records      each file's length is a multiple of 4 bytes
//   headers            both files hold their two header records
//   equal lengths      both files hold the same number of records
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
//   symmetry           j lists i at d exactly when i lists j at d, bit for
//                      bit (so the sum of the counts is even)
//
// A pair that a run left when it ended early (both files end after whole
// groups, or inside a group, or the distance file one record further) and
// that is sound as far as it goes, symmetry among the whole groups
// included, is incomplete rather than corrupt.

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
