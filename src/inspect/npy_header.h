// The header of a .npy file, NumPy's format for one array: the magic
// string, the version, and a Python dict literal naming the element type
// and the shape, padded so that the data starts on a 64-byte boundary.
// The export writes its arrays' bytes after it, so that numpy.load and
// scipy.sparse.load_npz read them without a copy of their own.

#ifndef ZEL_INSPECT_NPY_HEADER_H
#define ZEL_INSPECT_NPY_HEADER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The header, version 1.0, of a C-ordered array of elements of type descr
// (NumPy's type string, such as "<i4", "<f4" or "|S3") and of that shape;
// an empty shape is a single element. The bytes are those numpy itself
// writes, room for the first dimension to grow included.
std::string npy_header(std::string_view descr, std::span<const std::int64_t> shape);

#endif  // ZEL_INSPECT_NPY_HEADER_H
