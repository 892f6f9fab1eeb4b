# The programs of the benchmarks and of the CI's checks, none of them part of
# what is installed or packaged: built only with -DZEL_BUILD_TOOLS=ON, which
# .ci/run, .ci/windows and the benchmark scripts turn on, so that a default
# build is the two programs and their tests. No test needs any of them.

option(ZEL_BUILD_TOOLS "Build the benchmarks' and checks' tools (zel_reference, zel_sample_check, ...)" OFF)
if(NOT ZEL_BUILD_TOOLS)
  return()
endif()

# The program's work without its dialogue, to time the platforms' builds
# (bench/platform_bench.py).
add_executable(zel_search_timing bench/search_timing.cc)
target_link_libraries(zel_search_timing PRIVATE zel_search ${ZEL_PLATFORM})

# The reading of a ZEL file, on every core and line by line.
add_executable(zel_read_timing bench/read_timing.cc)
target_link_libraries(zel_read_timing PRIVATE zel_model ${ZEL_PLATFORM})

# The coordinates the search works on, for the scipy pipeline of the
# benchmark to check its own against (bench/run_bench.py --peer).
add_executable(zel_coordinate_dump bench/coordinate_dump.cc)
target_link_libraries(zel_coordinate_dump PRIVATE zel_model ${ZEL_PLATFORM})

# The benchmark's yardstick: the same program with the plain search.
add_executable(zel_reference bench/reference_main.cc)
target_link_libraries(zel_reference PRIVATE zel_run ${ZEL_PLATFORM})

# The benchmark's check of grids too large for the reference program: the
# layout through the inspector's reader, sampled groups by brute force.
add_executable(zel_sample_check bench/sample_check.cc)
target_link_libraries(zel_sample_check PRIVATE zel_inspect_core zel_model ${ZEL_PLATFORM})

# The stored values that the maths library decides, for comparing the Linux
# and Windows builds (.ci/windows).
add_executable(zel_coordinate_table tools/coordinate_table.cc)
target_link_libraries(zel_coordinate_table PRIVATE zel_model)
