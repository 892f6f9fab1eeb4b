// The reader of the ZEL file.

#include "model/zel_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>

#include "model/free_format.h"
#include "model/stress_geometry.h"
#include "model/text_source.h"
#include "platform/platform.h"

namespace {

constexpr const char* not_found = "ZEL file not found";
constexpr const char* invalid_data = "Invalid data at the line number";
constexpr const char* no_memory = "Memory allocation error";

// The float nearest pi / 180, by its bits so that no decimal conversion can
// move it.
constexpr float degree = std::bit_cast<float>(std::uint32_t{0x3C8EFA35});

zel_failure close_and_fail(platform::file_handle file, const char* message,
                           std::int32_t line_number) {
  // The file was only read; a failing close changes nothing for the report.
  (void)platform::close_file(file);
  return zel_failure{true, message, line_number};
}

}  // namespace

zel_failure read_zel_file(const std::string& name, std::int32_t* ngp, grid_points* points) {
  return read_zel_file(name, ngp, points, nullptr);
}

zel_failure read_zel_file(const std::string& name, std::int32_t* ngp, grid_points* points,
                          std::vector<zel_values>* values) {
  platform::file_handle file;
  if (platform::open_for_reading(name, &file).failed()) return zel_failure{true, not_found, 0};
  // The read buffer is the reader's first storage: refused, it is reported
  // like a refused point array, not left to end the process unexplained.
  text_source source;
  try {
    source = file_source(file);
  } catch (const std::bad_alloc&) {
    return close_and_fail(file, no_memory, 0);
  }

  // A null value leaves the count as the caller set it.
  if (read_integer_fields(source, ngp, 1) != read_status::ok) {
    return close_and_fail(file, invalid_data, 1);
  }
  const std::int32_t count = *ngp;
  if (count > max_grid_points) return close_and_fail(file, no_memory, 0);
  if (count > 0) {
    // Left uninitialised: a huge count must cost address space only, page by
    // page as the points are written.
    grid_point* data = new (std::nothrow) grid_point[static_cast<std::size_t>(count)];
    if (data == nullptr) return close_and_fail(file, no_memory, 0);
    points->data.reset(data);
    points->size = static_cast<std::size_t>(count);
    if (values != nullptr) {
      try {
        values->resize(points->size);
      } catch (const std::bad_alloc&) {
        return close_and_fail(file, no_memory, 0);
      }
    }
  }

  // The holders keep what was read, in degrees, so that a null value
  // repeats the angle of the grid point before; every point converts its
  // own copy to radians, once. Before the first read they hold zero.
  float fields[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (std::int32_t i = 1; i <= count; ++i) {
    if (read_real_fields(source, fields, 5) != read_status::ok) {
      return close_and_fail(file, invalid_data, i + 1);
    }
    // A single-precision product: the float nearest the exact product.
    float radians[4];
    for (int j = 0; j < 4; ++j) radians[j] = fields[j] * degree;
    points->data[static_cast<std::size_t>(i - 1)] =
        reduced_stress(radians[0], radians[1], radians[2], radians[3], fields[4]);
    if (values != nullptr) {
      std::copy(fields, fields + 5, (*values)[static_cast<std::size_t>(i - 1)].begin());
    }
  }
  (void)platform::close_file(file);
  return zel_failure{};
}
