// The run from the banner to the end: file selection and checks, reading,
// the threshold, the result files, the search, completion and the pause.

#ifndef ZEL_RUN_RUN_SEQUENCE_H
#define ZEL_RUN_RUN_SEQUENCE_H

// Writes the banner.
void show_title();

// The whole run. Never returns: every end goes through the end of the
// program.
[[noreturn]] void run_sequence();

#endif  // ZEL_RUN_RUN_SEQUENCE_H
