// How many bytes a reader asks for at a time. A file smaller than a full
// read is read whole in one read of its size and a byte more: that read
// also meets its end, and the buffer takes no more memory than the file.
// A reported size of 0 says nothing (a pipe, a device) and keeps the full
// read, as does a size the system cannot tell.

#ifndef ZEL_MODEL_READ_SIZE_H
#define ZEL_MODEL_READ_SIZE_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// The read for a file the system reports as size bytes long, where a full
// read is full bytes.
std::size_t read_size_for(std::uint64_t size, std::size_t full);

// The same for an open file, by the size the system reports for it.
std::size_t read_size_for(platform::file_handle file, std::size_t full);

#endif  // ZEL_MODEL_READ_SIZE_H
