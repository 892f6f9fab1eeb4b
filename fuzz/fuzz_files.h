// How the fuzzing harnesses feed their inputs to readers of files: a file in
// memory holding the bytes, for readers handed a descriptor, and a folder of
// the harness's own, in memory where the system has one, for readers that
// open files by name. Whole files are read and written as the tests do
// (tests/test_bytes.h).

#ifndef ZEL_FUZZ_FUZZ_FILES_H
#define ZEL_FUZZ_FUZZ_FILES_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/test_bytes.h"

// A new file in memory that holds size bytes, its offset at their end. A
// harness that cannot make it has nothing to test: it aborts.
inline int memory_file(const char* name, const char* bytes, std::size_t size) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t left = size; left > 0;) {
    const ssize_t n = write(fd, bytes, left);
    if (n <= 0) std::abort();
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  return fd;
}

// A folder named after stem and this process, under /dev/shm where it
// exists, so that the many small files of a campaign never reach a disk.
inline std::string make_fuzz_folder(const std::string& stem) {
  std::error_code e;
  const std::filesystem::path shm = "/dev/shm";
  const auto base =
      std::filesystem::is_directory(shm, e) ? shm : std::filesystem::temp_directory_path();
  const auto path = base / (stem + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(path);
  return path.string();
}

#endif  // ZEL_FUZZ_FUZZ_FILES_H
