// Where two result files first differ, in the words of their layout: a
// failing comparison of a search with its reference then says which grid
// point's group to look at, not only that megabytes differ somewhere.

#ifndef ZEL_TESTS_RESULT_DIFFERENCE_H
#define ZEL_TESTS_RESULT_DIFFERENCE_H

#include <string>
#include <string_view>

// Empty when expected and actual are the same bytes. Otherwise the first
// record that differs, and what it is in expected's layout: the header,
// a grid point's count, or its k-th neighbour; or which file ends first.
std::string first_difference(std::string_view expected, std::string_view actual);

#endif  // ZEL_TESTS_RESULT_DIFFERENCE_H
