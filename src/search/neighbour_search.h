// The neighbour search: for every grid point in index order, every other
// grid point whose stress distance, rounded to a 32-bit float, is strictly
// below the threshold, ordered by distance with ties in increasing index
// order, appended to both result files as a count record followed by one
// record per neighbour.

#ifndef ZEL_SEARCH_NEIGHBOUR_SEARCH_H
#define ZEL_SEARCH_NEIGHBOUR_SEARCH_H

#include <cstdint>

#include "io/result_file.h"
#include "model/grid_point.h"

// Where the search writes: both files and the record counter, which holds
// the number of the last record written (2 after the headers).
struct search_output {
  result_file* distances;
  result_file* indices;
  std::int64_t record = 2;
};

constexpr std::int32_t progress_interval = 1000;

// How a search ended. The search only reports; the run decides what to say
// and how the program ends.
enum class search_end {
  complete,     // every grid point's group is written
  interrupted,  // an interrupt stopped it after the group of last_group
  no_memory,    // the group after last_group could not be listed
};

struct search_outcome {
  search_end end = search_end::complete;
  std::int64_t last_group = 0;  // the last grid point whose group was written
  // For no_memory: the subprogram and message of the fatal error report.
  const char* subprogram = nullptr;
  const char* message = nullptr;
};

// The outcome of a search that could not list the group after last_group:
// the report names the main program and message.
search_outcome out_of_memory(std::int64_t last_group, const char* message);

// What follows the group of grid point i in every search: every 1000 grid
// points the records reach the system and the progress line is shown.
// Returns true when an interrupt asks the search to stop here, after a whole
// group, so that every record computed is kept.
bool finish_group(std::int64_t i, std::int32_t ngp);

// The plain exhaustive search: every ordered pair computed afresh. Short and
// obviously right, it is the reference that the fast search is checked
// against. ngp is the count read from the ZEL file (nothing to do when it is
// not positive). A failed allocation stops it with the records written so
// far kept.
search_outcome reference_search(const grid_points& points, std::int32_t ngp, float threshold,
                                search_output& output);

#endif  // ZEL_SEARCH_NEIGHBOUR_SEARCH_H
