// The reader of the ZEL file: the count of grid points on the first read,
// then five numbers per grid point (trend and plunge of the sigma-1 axis,
// trend and plunge of the sigma-3 axis, in degrees, and the stress ratio).

#ifndef ZEL_MODEL_ZEL_READER_H
#define ZEL_MODEL_ZEL_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/grid_point.h"

// Why a read of the ZEL file failed: the message of the fatal error report
// and the number of the read that failed (1 for the count, i + 1 for grid
// point i), or 0 when the report gives no line number.
struct zel_failure {
  bool failed = false;
  const char* message = "";
  std::int32_t line_number = 0;
};

// Counts of 76695845 and more are refused like a failed allocation: the
// array's size in bytes must stay below 2^32.
constexpr std::int32_t max_grid_points = 76695844;

// Reads the ZEL file called name into *ngp and *points. On failure the file
// is closed again and the returned value says why; *points then holds what
// was allocated (the caller releases it).
zel_failure read_zel_file(const std::string& name, std::int32_t* ngp, grid_points* points);

// The five numbers a grid point was built from, in degrees as read: trend
// and plunge of the sigma-1 axis, trend and plunge of the sigma-3 axis, phi.
using zel_values = std::array<float, 5>;

// How the grid points are read. By default the file is read in windows of
// many lines, whose plain lines (five plain numbers each) are parsed on
// every core and whose other lines go through the one-line-after-another
// reader in order, so that the values, the null values carried from one
// grid point to the next and the first failure are exactly those of that
// reader. in_sequence reads every line with it: the reference, and the way
// left when the window's memory cannot be had.
struct zel_read_settings {
  bool in_sequence = false;
  unsigned threads = 0;  // 0: every core the process may run on
  std::size_t window_bytes = std::size_t{16} << 20;
  std::size_t block_bytes = std::size_t{1} << 20;  // one system read
};

// The same read, which also hands back in *values (when not null) each
// grid point's five numbers as the reader took them (a null value
// repeating the one before): a drawing of the axes needs them, and the
// tensor keeps them only implicitly. Fails exactly where read_zel_file
// fails.
zel_failure read_zel_file(const std::string& name, std::int32_t* ngp, grid_points* points,
                          std::vector<zel_values>* values, const zel_read_settings& settings = {});

#endif  // ZEL_MODEL_ZEL_READER_H
