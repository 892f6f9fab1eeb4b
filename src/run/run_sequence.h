// The run from the banner to the end: file selection and checks, reading,
// the threshold, the result files, the search, completion and the pause.

#ifndef ZEL_RUN_RUN_SEQUENCE_H
#define ZEL_RUN_RUN_SEQUENCE_H

#include <cstddef>

#include "io/result_output.h"

// How a run searches and writes. The program always runs with the
// defaults; the benchmark builds a second program with the plain search and
// one system call per record, to measure the program against.
struct run_settings {
  bool reference_search = false;
  std::size_t result_buffer = default_result_buffer;
};

// Writes the banner.
void show_title();

// The whole run. Never returns: every end goes through the end of the
// program.
[[noreturn]] void run_sequence(const run_settings& settings = {});

#endif  // ZEL_RUN_RUN_SEQUENCE_H
