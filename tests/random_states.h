// Grid points of random stress states, as the program builds them, for the
// search's tests.

#ifndef ZEL_TESTS_RANDOM_STATES_H
#define ZEL_TESTS_RANDOM_STATES_H

#include <cstddef>
#include <vector>

#include "model/grid_point.h"

// n grid points of random axes and ratios, the same for the same seed.
std::vector<grid_point> random_states(std::size_t n, unsigned seed);

#endif  // ZEL_TESTS_RANDOM_STATES_H
