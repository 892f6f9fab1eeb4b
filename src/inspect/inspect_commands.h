// The four commands of zel_inspect over one pair of result files. Each
// writes its output to standard output, a failure as one line on standard
// error, and returns the exit status.

#ifndef ZEL_INSPECT_INSPECT_COMMANDS_H
#define ZEL_INSPECT_INSPECT_COMMANDS_H

#include <cstdint>
#include <string>
#include <string_view>

constexpr int status_ok = 0;
constexpr int status_failed = 1;      // a corrupt pair, or a file that cannot be read or written
constexpr int status_usage = 2;       // a wrong command line
constexpr int status_incomplete = 3;  // a pair left by a run that ended early

struct inspect_request {
  std::string command;  // check, trim, show, export, stats or stereonet
  std::string distance_file;
  std::string index_file;
  std::int64_t first = 0;  // show: the grid points first..last
  std::int64_t last = 0;
  bool tsv = false;      // export
  int bins = 10;         // stats
  std::string svg_file;  // stats, when set; stereonet's picture
  std::string zel_file;  // stereonet
  bool all = false;      // stereonet: every grid point's sigma-1 axis, not one grid point's
  bool grid = false;     // stereonet: the 10-degree net
};

// stats --svg and stereonet replace only a picture that the inspector wrote
// itself, one that begins with svg_opening or stereonet_svg_opening: a name given by mistake must
// not cost the user a ZEL or result file. False with the reason when name exists and is no such
// picture.
bool may_replace_svg(const std::string& name, std::string* error);

// Writes svg to svg_temporary_name(name), then renames it to name; on a
// failure removes the temporary file, leaves name as it was and gives the
// reason.
bool write_svg(const std::string& name, std::string_view svg, std::string* error);
std::string svg_temporary_name(const std::string& name);

int run_check(const inspect_request& request);
// Status 0 when the pair was trimmed or had nothing to trim, 1 when it was
// refused or a file could not be read or cut.
int run_trim(const inspect_request& request);
int run_show(const inspect_request& request);
int run_export(const inspect_request& request);
int run_stats(const inspect_request& request);
int run_stereonet(const inspect_request& request);

#endif  // ZEL_INSPECT_INSPECT_COMMANDS_H
