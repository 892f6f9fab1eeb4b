// The cluster label of every grid point, read from the file that
// zel_inspect clusters --labels writes: the header line "index,label", then
// one row "i,label" per grid point, i from 1 in order, the label a whole
// number from -1 (-1: noise, in no cluster).

#ifndef ZEL_INSPECT_LABEL_FILE_H
#define ZEL_INSPECT_LABEL_FILE_H

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t noise_label = -1;

// Reads the labels of ngp grid points from name into *labels (grid point i
// at i - 1). Lines may end in CR LF, and the last one without an end. The
// reading is strict, since a picture from a wrong or cut file would mislead:
// false with *error, one line naming the file, and the line for a bad,
// missing or repeated row, or the count when it is not ngp.
bool read_label_file(const std::string& name, std::int32_t ngp, std::vector<std::int32_t>* labels,
                     std::string* error);

#endif  // ZEL_INSPECT_LABEL_FILE_H
