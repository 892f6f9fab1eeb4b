# zel_inspect, the companion inspector of result files. It reads the
# result files through the platform layer, and the ZEL file with the
# program's own reader from the model layer.

add_library(zel_inspect_core STATIC
  src/inspect/record_reader.cc
  src/inspect/result_pair.cc
  src/inspect/symmetry.cc
  src/inspect/pair_check.cc
  src/inspect/pair_trim.cc
  src/inspect/pair_statistics.cc
  src/inspect/stereonet.cc
  src/inspect/number_text.cc
  src/inspect/text_sink.cc
  src/inspect/inspect_commands.cc
  src/inspect/command_line.cc
)
target_include_directories(zel_inspect_core PUBLIC src)
target_link_libraries(zel_inspect_core PUBLIC zel_model zel_platform)
set_source_files_properties(src/inspect/command_line.cc PROPERTIES
  COMPILE_DEFINITIONS "ZEL_VERSION=\"${PROJECT_VERSION}\"")

add_executable(zel_inspect src/inspect/main.cc)
target_link_libraries(zel_inspect PRIVATE zel_inspect_core ${ZEL_PLATFORM})

if(BUILD_TESTING)
  add_executable(zel_inspect_tests
    tests/test_state.cc
    src/inspect/pair_check_test.cc
    src/inspect/pair_trim_test.cc
    src/inspect/inspect_commands_test.cc
    src/inspect/command_line_test.cc
    src/inspect/stereonet_test.cc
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
    ZEL_INSPECT_PATH="$<TARGET_FILE:zel_inspect>"
    ZEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(zel_inspect_tests zel_analyzer zel_inspect)
  gtest_discover_tests(zel_inspect_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()
