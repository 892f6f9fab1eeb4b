# Fuzzing harnesses: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, built only with -DZEL_FUZZ=ON and clang.
#
# The harnesses need the code under test instrumented for coverage, so they
# link their own copy of the program's layers, built from the layer
# libraries' sources with the fuzzing flags, together with the platform's
# test stand-in; the layer libraries themselves stay as they are.
#
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZEL_FUZZ=ON -DBUILD_TESTING=OFF
#   cmake --build build-fuzz --target zel_fuzz_harnesses
#   build-fuzz/fuzz_free_format fuzz/corpus/free_format -max_total_time=600

option(ZEL_FUZZ "Build the libFuzzer harnesses (clang only)" OFF)

if(ZEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "ZEL_FUZZ needs clang (libFuzzer); no fuzzing harnesses are built")
  else()
    set(zel_fuzz_flags
        -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    set(zel_fuzz_link_flags -fsanitize=fuzzer,address,undefined)

    set(zel_fuzz_core_sources "")
    foreach(layer zel_model zel_io zel_search zel_run zel_platform_fake)
      get_target_property(layer_sources ${layer} SOURCES)
      list(APPEND zel_fuzz_core_sources ${layer_sources})
    endforeach()
    add_library(zel_fuzz_core STATIC ${zel_fuzz_core_sources})
    target_include_directories(zel_fuzz_core PUBLIC src)
    target_compile_options(zel_fuzz_core PRIVATE ${zel_fuzz_flags})
    target_link_libraries(zel_fuzz_core PUBLIC Threads::Threads)

    # The inspector's readers, for the harnesses of result pairs and of the
    # analysis commands' input files.
    add_library(zel_fuzz_inspect STATIC
      src/inspect/label_file.cc
      src/inspect/record_reader.cc
      src/inspect/result_pair.cc
      src/inspect/symmetry.cc
      src/inspect/pair_check.cc
      src/inspect/pair_trim.cc
      src/inspect/number_text.cc
      src/inspect/weights_file.cc)
    target_include_directories(zel_fuzz_inspect PUBLIC src)
    target_compile_options(zel_fuzz_inspect PRIVATE ${zel_fuzz_flags})
    target_link_libraries(zel_fuzz_inspect PUBLIC zel_fuzz_core)

    add_custom_target(zel_fuzz_harnesses)
    foreach(harness free_format threshold_reply zel_reader result_pair analysis_files)
      add_executable(fuzz_${harness} fuzz/fuzz_${harness}.cc)
      target_compile_options(fuzz_${harness} PRIVATE ${zel_fuzz_flags})
      # The harnesses share the tests' bytes helpers (tests/test_bytes.h).
      target_include_directories(fuzz_${harness} PRIVATE ${CMAKE_SOURCE_DIR})
      target_link_options(fuzz_${harness} PRIVATE ${zel_fuzz_link_flags})
      target_link_libraries(fuzz_${harness} PRIVATE zel_fuzz_core)
      if(harness MATCHES "^(result_pair|analysis_files)$")
        target_link_libraries(fuzz_${harness} PRIVATE zel_fuzz_inspect)
      endif()
      add_dependencies(zel_fuzz_harnesses fuzz_${harness})
    endforeach()
  endif()
endif()
