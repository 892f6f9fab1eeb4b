// The weights file of `peaks --weights`: one non-negative finite number per
// grid point, in the order of the ZEL file, one per line. Blank lines and
// lines that start with '#' are skipped.

#ifndef ZEL_INSPECT_WEIGHTS_FILE_H
#define ZEL_INSPECT_WEIGHTS_FILE_H

#include <cstdint>
#include <string>
#include <vector>

// Reads exactly `expected` weights from the file called name. False with
// one line naming the file, and the line where one is to blame: "w.txt line
// 3: 'abc' is not a number", "... the weight -1 is negative", "... the
// weight inf is not finite", "w.txt line 5: a weight more than the 4 grid
// points", "w.txt holds 3 weights, not one for each of the 4 grid points".
bool read_weights(const std::string& name, std::int64_t expected, std::vector<double>* weights,
                  std::string* error);

#endif  // ZEL_INSPECT_WEIGHTS_FILE_H
