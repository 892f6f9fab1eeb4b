// Runs the real zel_analyzer in a child process with scripted standard
// input, and collects its exit, standard output and standard error.

#ifndef ZEL_TESTS_PROCESS_RUNNER_H
#define ZEL_TESTS_PROCESS_RUNNER_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_bytes.h"

struct run_options {
  std::string stdin_bytes;
  std::string directory;                  // working directory of the child ("" = inherit)
  std::int64_t file_size_limit = -1;      // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  std::int64_t address_space_limit = -1;  // RLIMIT_AS in bytes
  bool close_stdout_pipe = false;         // the read end of standard output is closed at once
  std::string stdout_path;                // when set, standard output goes to this file
  std::string program;                    // default: the built zel_analyzer
  std::vector<std::string> arguments;     // the command line after the program's name

  // The capacity asked for the standard output pipe, when positive (the
  // system gives at least a page; see pipe_capacity). A program that writes
  // more than it holds waits until the runner reads again.
  int stdout_pipe_bytes = 0;
  // Once standard output holds output_mark, at_mark runs with the program's
  // process id, and then, with close_stdout_at_mark, the runner closes its
  // end of standard output; it reads nothing more from it before. With a
  // small pipe this holds the program at the point the mark shows, however
  // fast it runs.
  std::string output_mark;
  std::function<void(pid_t)> at_mark;
  bool close_stdout_at_mark = false;
};

struct run_result {
  bool exited = false;  // ended with exit status (false: by a signal)
  int status = -1;      // the exit status, or the signal number
  std::string out;
  std::string err;
};

run_result run_program(const run_options& options);

// A whole run of zel_analyzer in directory as a user answers it: the ZEL
// file zel, the result files run.ngdbin and run.ngibin, the threshold, and
// Enter at the pause.
run_result run_analyzer(const std::string& directory, const std::string& zel,
                        const std::string& threshold);

// The capacity the system gives a pipe for which bytes are asked.
int pipe_capacity(int bytes);

// A fresh temporary directory for one test; removed by remove_tree.
std::string make_temp_dir();
void remove_tree(const std::string& path);

bool file_exists(const std::string& path);

#endif  // ZEL_TESTS_PROCESS_RUNNER_H
