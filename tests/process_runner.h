// Runs the real zel_analyzer in a child process with scripted standard
// input, and collects its exit, standard output and standard error.

#ifndef ZEL_TESTS_PROCESS_RUNNER_H
#define ZEL_TESTS_PROCESS_RUNNER_H

#include <sys/types.h>

#include <cstdint>
#include <string>

struct run_options {
  std::string stdin_bytes;
  std::string directory;          // working directory of the child ("" = inherit)
  std::int64_t file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  std::int64_t address_space_limit = -1;  // RLIMIT_AS in bytes
  bool close_stdout_pipe = false;  // the read end of standard output is closed at once
  std::string stdout_path;         // when set, standard output goes to this file
  int signal_after_ms = -1;        // send signal_number after this delay
  int signal_number = 0;
  std::string program;             // default: the built zel_analyzer
};

struct run_result {
  bool exited = false;   // ended with exit status (false: by a signal)
  int status = -1;       // the exit status, or the signal number
  std::string out;
  std::string err;
};

run_result run_program(const run_options& options);

// A fresh temporary directory for one test; removed by remove_tree.
std::string make_temp_dir();
void remove_tree(const std::string& path);

std::string read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

#endif  // ZEL_TESTS_PROCESS_RUNNER_H
