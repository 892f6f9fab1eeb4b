// The neighbour search: for every grid point in index order, every other
// grid point whose stress distance, rounded to a 32-bit float, is strictly
// below the threshold, ordered by distance with ties in increasing index
// order, appended to both result files as a count record followed by one
// record per neighbour.

#ifndef ZEL_SEARCH_NEIGHBOUR_SEARCH_H
#define ZEL_SEARCH_NEIGHBOUR_SEARCH_H

#include <cstdint>

#include "model/grid_point.h"
#include "search/result_file.h"

// Where the search writes: both files and the record counter, which holds
// the number of the last record written (2 after the headers).
struct search_output {
  result_file* distances;
  result_file* indices;
  std::int64_t record = 2;
};

constexpr std::int32_t progress_interval = 1000;

// What follows the group of grid point i in every search: every 1000 grid
// points the records reach the system and the progress line is shown; an
// interrupt ends the run here, after a whole group, with every record kept.
void finish_group(std::int64_t i, std::int32_t ngp);

// Ends the program as the caught signal would have, after every record has
// reached the result files.
[[noreturn]] void end_after_interrupt(int signal_number);

// The plain exhaustive search: every ordered pair computed afresh. Short and
// obviously right, it is the reference that the fast search is checked
// against. ngp is the count read from the ZEL file (nothing to do when it is
// not positive). A failed allocation ends the program through error_stop
// with the records written so far kept.
void reference_search(grid_points& points, std::int32_t ngp, float threshold,
                      search_output& output);

#endif  // ZEL_SEARCH_NEIGHBOUR_SEARCH_H
