// The fatal error report, through which the reader's and the search's
// failures end the program.

#ifndef ZEL_RUN_ERROR_STOP_H
#define ZEL_RUN_ERROR_STOP_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/grid_point.h"

// Releases points, writes the report (the subprogram's name, the message
// with the line number right-aligned in ten columns when there is one,
// "Execution terminated."), pauses and ends with exit status 0. Result files
// that are open keep every record written and are closed by the end.
[[noreturn]] void error_stop(grid_points& points, std::string_view subprogram,
                             std::string_view message,
                             std::optional<std::int32_t> line_number = std::nullopt);

#endif  // ZEL_RUN_ERROR_STOP_H
