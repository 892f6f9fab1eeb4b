# zel_inspect, the companion inspector of result files. It reads the
# result files through the platform layer, and the ZEL file with the
# program's own reader from the model layer.

# Eigen (header-only) gives the symmetric eigen-decomposition of the mean
# stress states. Its headers are the build machine's, so the cross build
# looks for them outside its target root as well.
find_path(EIGEN3_INCLUDE_DIR Eigen/Eigenvalues PATH_SUFFIXES eigen3
  PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT EIGEN3_INCLUDE_DIR)
  message(FATAL_ERROR "Eigen not found: zel_inspect needs it (tools/install_prerequisites.sh installs libeigen3-dev)")
endif()

# export --npz writes its zip archive through minizip (with zlib for the
# entries' checksums). Without it, as in the Windows build, whose Debian
# cross toolchain has zlib but no minizip, zel_inspect is built all the
# same and export --npz says it cannot write .npz files.
option(ZEL_NPZ "Let zel_inspect export --npz where minizip is found" ON)
if(ZEL_NPZ AND NOT WIN32)
  find_path(MINIZIP_INCLUDE_DIR minizip/zip.h)
  find_library(MINIZIP_LIBRARY minizip)
  find_package(ZLIB)
endif()
if(ZEL_NPZ AND NOT WIN32 AND MINIZIP_INCLUDE_DIR AND MINIZIP_LIBRARY AND ZLIB_FOUND)
  set(ZEL_HAVE_NPZ ON)
  set(ZEL_NPZ_ARCHIVE src/inspect/npz_archive_minizip.cc)
  message(STATUS "minizip found: zel_inspect export --npz writes .npz files")
else()
  set(ZEL_HAVE_NPZ OFF)
  set(ZEL_NPZ_ARCHIVE src/inspect/npz_archive_absent.cc)
  if(WIN32)
    message(STATUS "Windows build: without minizip: zel_inspect export --npz cannot write .npz files")
  elseif(NOT ZEL_NPZ)
    message(STATUS "ZEL_NPZ is off: zel_inspect export --npz cannot write .npz files")
  else()
    message(STATUS "minizip not found: zel_inspect export --npz cannot write .npz files (tools/install_prerequisites.sh installs it)")
  endif()
endif()

add_library(zel_inspect_core STATIC
  src/inspect/record_reader.cc
  src/inspect/result_pair.cc
  src/inspect/symmetry.cc
  src/inspect/pair_check.cc
  src/inspect/pair_trim.cc
  src/inspect/pair_statistics.cc
  src/inspect/svg.cc
  src/inspect/net_svg.cc
  src/inspect/stereonet.cc
  src/inspect/overview.cc
  src/inspect/net_projection.cc
  src/inspect/kamb.cc
  src/inspect/label_file.cc
  src/inspect/number_text.cc
  src/inspect/text_sink.cc
  src/inspect/stress_state.cc
  src/inspect/output_file.cc
  src/inspect/weights_file.cc
  src/inspect/group_counts.cc
  src/inspect/peaks.cc
  src/inspect/dbscan.cc
  src/inspect/analysis_commands.cc
  src/inspect/inspect_commands.cc
  src/inspect/npy_header.cc
  src/inspect/npz_export.cc
  ${ZEL_NPZ_ARCHIVE}
  src/inspect/command_line.cc
)
target_include_directories(zel_inspect_core PUBLIC src)
target_include_directories(zel_inspect_core SYSTEM PRIVATE ${EIGEN3_INCLUDE_DIR})
target_link_libraries(zel_inspect_core PUBLIC zel_model zel_platform)
if(ZEL_HAVE_NPZ)
  target_include_directories(zel_inspect_core SYSTEM PRIVATE ${MINIZIP_INCLUDE_DIR})
  target_link_libraries(zel_inspect_core PRIVATE ${MINIZIP_LIBRARY} ZLIB::ZLIB)
endif()
set_source_files_properties(src/inspect/command_line.cc PROPERTIES
  COMPILE_DEFINITIONS ${ZEL_VERSION_DEFINITION})

add_executable(zel_inspect src/inspect/main.cc)
target_link_libraries(zel_inspect PRIVATE zel_inspect_core ${ZEL_PLATFORM})

if(BUILD_TESTING)
  add_executable(zel_inspect_tests
    tests/test_state.cc
    src/inspect/pair_check_test.cc
    src/inspect/pair_trim_test.cc
    src/inspect/inspect_commands_test.cc
    src/inspect/command_line_test.cc
    src/inspect/svg_test.cc
    src/inspect/stereonet_test.cc
    src/inspect/kamb_test.cc
    src/inspect/label_file_test.cc
    src/inspect/stress_state_test.cc
    src/inspect/group_entries_test.cc
    src/inspect/peaks_test.cc
    src/inspect/dbscan_test.cc
    src/inspect/weights_file_test.cc
    src/inspect/analysis_commands_test.cc
    src/inspect/analysis_reference_test.cc
    src/inspect/output_file_test.cc
    src/inspect/npy_header_test.cc
    src/inspect/npz_export_test.cc
  )
  target_include_directories(zel_inspect_tests PRIVATE src tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(zel_inspect_tests PRIVATE zel_inspect_core zel_search zel_platform_fake GTest::gtest_main)
  if(ZEL_PROCESS_TESTS)
    target_sources(zel_inspect_tests PRIVATE tests/process_runner.cc)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 warns wrongly about uninitialised members inside std::regex's
    # automaton when sanitizers instrument it; the warning says nothing
    # about this project's code.
    set_source_files_properties(src/inspect/inspect_commands_test.cc PROPERTIES
      COMPILE_OPTIONS -Wno-maybe-uninitialized)
  endif()
  target_compile_definitions(zel_inspect_tests PRIVATE
    ZEL_PROCESS_TESTS=${ZEL_PROCESS_TESTS}
    ZEL_ANALYZER_PATH="$<TARGET_FILE:zel_analyzer>"
    ZEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZEL_HAVE_NPZ=$<BOOL:${ZEL_HAVE_NPZ}>
    ${ZEL_VERSION_DEFINITION})
  add_dependencies(zel_inspect_tests zel_analyzer)
  gtest_discover_tests(zel_inspect_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()

# The whole-process tests of the inspector: they start the real zel_inspect,
# beside those that start zel_analyzer.
if(BUILD_TESTING AND ZEL_PROCESS_TESTS)
  target_sources(zel_process_tests PRIVATE tests/inspect_process_test.cc)
  target_compile_definitions(zel_process_tests PRIVATE
    ZEL_INSPECT_PATH="$<TARGET_FILE:zel_inspect>")
  add_dependencies(zel_process_tests zel_inspect)
endif()

# The checks of export --npz against scipy and of clusters against
# scikit-learn, in Python: registered where a Python 3 with both is found
# (tools/install_prerequisites.sh test installs them), and where the build
# writes .npz files.
if(BUILD_TESTING)
  set(ZEL_PYTHON_CHECKS OFF)
  if(ZEL_HAVE_NPZ AND NOT CMAKE_CROSSCOMPILING)
    find_program(ZEL_PYTHON NAMES python3)
    # The python3 found first may be one without Debian's packages; the
    # system's own is tried after it.
    foreach(candidate ${ZEL_PYTHON} /usr/bin/python3)
      if(NOT ZEL_PYTHON_CHECKS AND EXISTS ${candidate})
        execute_process(COMMAND ${candidate} -c "import scipy, sklearn"
          RESULT_VARIABLE python_modules OUTPUT_QUIET ERROR_QUIET)
        if(python_modules EQUAL 0)
          set(ZEL_PYTHON_CHECKS ON)
          set(ZEL_PYTHON_WITH_MODULES ${candidate})
        endif()
      endif()
    endforeach()
  endif()
  if(ZEL_PYTHON_CHECKS)
    message(STATUS "Python with scipy and scikit-learn: ${ZEL_PYTHON_WITH_MODULES}: the Python checks of zel_inspect run")
    foreach(check npz_export_check dbscan_check readme_example_check)
      add_test(NAME python_${check}
        COMMAND ${ZEL_PYTHON_WITH_MODULES} ${CMAKE_SOURCE_DIR}/tests/python/${check}.py
          $<TARGET_FILE:zel_analyzer> $<TARGET_FILE:zel_inspect> ${CMAKE_SOURCE_DIR})
      # 77: the check cannot run yet (clusters is not in this zel_inspect).
      set_tests_properties(python_${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
    endforeach()
  elseif(NOT ZEL_HAVE_NPZ OR CMAKE_CROSSCOMPILING)
    message(STATUS "zel_inspect writes no .npz files here: the Python checks of zel_inspect are not run")
  else()
    message(STATUS "No Python 3 with scipy and scikit-learn: the Python checks of zel_inspect are not run (tools/install_prerequisites.sh test installs them)")
  endif()
endif()
