// The commands of zel_inspect over one pair of result files. Each
// writes its output to standard output, a failure as one line on standard
// error, and returns the exit status.

#ifndef ZEL_INSPECT_INSPECT_COMMANDS_H
#define ZEL_INSPECT_INSPECT_COMMANDS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/zel_reader.h"

constexpr int status_ok = 0;
constexpr int status_failed = 1;      // a corrupt pair, or a file that cannot be read or written
constexpr int status_usage = 2;       // a wrong command line
constexpr int status_incomplete = 3;  // a pair left by a run that ended early

struct pair_finding;
struct result_pair;

struct inspect_request {
  std::string command;  // check, trim, show, export, stats, stereonet, peaks or clusters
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
  // peaks, clusters and export --points (which take zel_file too)
  double scale = 0;              // peaks: s as typed; 0 for t
  std::string weights_file;      // peaks, when set
  std::int64_t top = 10;         // peaks: how many to list; 0 for all
  bool csv = false;              // peaks, clusters: a CSV table on standard output
  double eps = 0;                // clusters: as typed; 0 for t
  std::int64_t min_samples = 5;  // clusters
  std::string labels_file;       // clusters, when set
  std::string points_file;       // export --points, when set
  std::string npz_file;  // export: the sparse matrix's archive, when set, in place of the text
  bool contour = false;  // stereonet K: Kamb contours of the neighbours' axes
  std::int64_t peak_count = 0;  // stereonet --all: the densest peaks to number
  std::string clusters_file;    // stereonet --all: the labels to colour by, when set
};

struct pair_finding;

// How a walk, or the opening of a pair, that could not go on ends the
// command: the finding on standard error and its status.
int walk_failure(const inspect_request& request, const pair_finding& finding);

// Opens the request's pair and runs command over it, closing the pair
// however command ends; a pair that cannot be opened ends the command as
// walk_failure does.
int on_open_pair(const inspect_request& request,
                 int (*command)(const inspect_request& request, result_pair& pair));

// The ZEL file of the run, read by the program's own reader so that the
// grid points are numbered as the run numbered them, its NGP checked
// against the pair's. False after the complaint (status 1).
bool read_run_states(const inspect_request& request, const result_pair& pair, grid_points* points,
                     std::vector<zel_values>* values);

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
