// Cutting a pair that a run left when it ended early back to the groups
// that are whole in both files. A killed run can leave one file far ahead
// of the other, and most readers take a pair only when both files end at
// the same record; the trim makes it the pair that an interrupted run
// leaves, which every reader takes, and loses no group that both files
// hold whole.

#ifndef ZEL_INSPECT_PAIR_TRIM_H
#define ZEL_INSPECT_PAIR_TRIM_H

#include <string>

enum class trim_result {
  trimmed,    // both files now end after the last group whole in both
  unchanged,  // nothing to cut: complete, or already ending after a whole group in both
  refused,    // corrupt, of different runs, or changed meanwhile: nothing was written
  failed,     // a file cannot be read or cut
};

struct trim_outcome {
  trim_result result = trim_result::unchanged;
  std::string text;  // one line, without its end
};

// Checks the whole pair, as check does, and only when it is incomplete and
// sound up to its last whole group K cuts both files back to the end of
// K's group. Writes nothing but the two cuts.
trim_outcome trim_pair(const std::string& distance_name, const std::string& index_name);

#endif  // ZEL_INSPECT_PAIR_TRIM_H
