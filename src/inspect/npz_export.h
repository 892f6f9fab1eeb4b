// export --npz: the neighbour lists of a pair as the sparse matrix that
// scipy.sparse.load_npz reads back, in the .npz form scipy.sparse.save_npz
// writes: NGP x NGP in CSR form, row i - 1 holding grid point i's
// neighbours in the files' order (nearest first) with 0-based column
// indices and float32 distances, an identical grid point's distance 0
// stored like any other. The arrays are streamed from walks over the
// files, so memory does not grow with the number of pairs.

#ifndef ZEL_INSPECT_NPZ_EXPORT_H
#define ZEL_INSPECT_NPZ_EXPORT_H

#include <string>
#include <string_view>

#include "inspect/inspect_commands.h"

// The archive's zip comment, which marks it as the inspector's own.
constexpr std::string_view npz_comment =
    "zel_inspect: neighbour lists as a CSR matrix for scipy.sparse.load_npz";

// export --npz replaces only an archive that the inspector wrote, one whose
// zip comment is npz_comment; like may_replace_svg otherwise.
bool may_replace_npz(const std::string& name, std::string* error);

// Writes the archive request.npz_file through a temporary file and renames
// it into place once it is whole: a failure, an incomplete or corrupt pair
// included, leaves no archive behind and the old one as it was.
int run_export_npz(const inspect_request& request);

#endif  // ZEL_INSPECT_NPZ_EXPORT_H
