// The one rule for the size of a reader's reads, for every reader of files.

#include "model/read_size.h"

std::size_t read_size_for(std::uint64_t size, std::size_t full) {
  if (size == 0 || size >= full) return full;
  return static_cast<std::size_t>(size) + 1;
}

std::size_t read_size_for(platform::file_handle file, std::size_t full) {
  std::uint64_t size = 0;
  if (platform::file_size(file, &size).failed()) return full;
  return read_size_for(size, full);
}
