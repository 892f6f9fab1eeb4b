// One grid point: a stress state as its reduced stress tensor and its five
// coordinates on the unit sphere of a five-dimensional space.

#ifndef ZEL_MODEL_GRID_POINT_H
#define ZEL_MODEL_GRID_POINT_H

#include <cstddef>
#include <memory>

// Fourteen 32-bit floats; nothing after the construction reads the tensor,
// only x takes part in the search.
struct grid_point {
  float tensor[9];  // S stored column by column: S11 S21 S31 S12 S22 S32 S13 S23 S33
  float x[5];
};

// The array of all grid points of a run; element k holds the grid point with
// index k + 1, its position in the ZEL file. Allocated without being
// initialised, so a huge count costs address space, not memory, until read.
struct grid_points {
  std::unique_ptr<grid_point[]> data;
  std::size_t size = 0;
};

// Releases the array when it is allocated; may be called again.
inline void free_points(grid_points& points) {
  points.data.reset();
  points.size = 0;
}

#endif  // ZEL_MODEL_GRID_POINT_H
