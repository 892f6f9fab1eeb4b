// The four commands of zel_inspect over one pair of result files. Each
// writes its output to standard output, a failure as one line on standard
// error, and returns the exit status.

#ifndef ZEL_INSPECT_INSPECT_COMMANDS_H
#define ZEL_INSPECT_INSPECT_COMMANDS_H

#include <cstdint>
#include <string>

constexpr int status_ok = 0;
constexpr int status_failed = 1;      // a corrupt pair, or a file that cannot be read or written
constexpr int status_usage = 2;       // a wrong command line
constexpr int status_incomplete = 3;  // a pair left by a run that ended early

struct inspect_request {
  std::string command;  // check, show, export or stats
  std::string distance_file;
  std::string index_file;
  std::int64_t first = 0;  // show: the grid points first..last
  std::int64_t last = 0;
  bool tsv = false;      // export
  int bins = 10;         // stats
  std::string svg_file;  // stats, when set
};

int run_check(const inspect_request& request);
int run_show(const inspect_request& request);
int run_export(const inspect_request& request);
int run_stats(const inspect_request& request);

#endif  // ZEL_INSPECT_INSPECT_COMMANDS_H
