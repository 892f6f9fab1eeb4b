// The commands that read a pair together with the ZEL file of its run and
// tell which stress states the pair supports: peaks (densities and their
// peaks), clusters (DBSCAN) and export --points (every grid point's state,
// coordinates and count). Everything that can be checked cheaply (the
// options against the files' threshold, the output file, the ZEL file and
// its number of grid points, the weights) is checked before the walks over
// the pair, which take long on large files.

#ifndef ZEL_INSPECT_ANALYSIS_COMMANDS_H
#define ZEL_INSPECT_ANALYSIS_COMMANDS_H

#include <string_view>

#include "inspect/inspect_commands.h"

// The header lines of the CSV tables, each followed by a line end; a file
// is replaced only when it begins with its command's header line.
constexpr std::string_view peaks_csv_header =
    "rank,index,density,delta,s1_trend,s1_plunge,s2_trend,s2_plunge,s3_trend,s3_plunge,phi";
constexpr std::string_view clusters_csv_header =
    "label,size,core,densest,mean_s1_trend,mean_s1_plunge,mean_s2_trend,mean_s2_plunge,"
    "mean_s3_trend,mean_s3_plunge,mean_phi,mean_angle,max_angle";
constexpr std::string_view labels_csv_header = "index,label";
constexpr std::string_view points_csv_header =
    "index,s1_trend,s1_plunge,s2_trend,s2_plunge,s3_trend,s3_plunge,phi,x1,x2,x3,x4,x5,"
    "neighbours";

// Decimals of angles (degrees) and of phi: for people and in CSV tables.
constexpr int table_decimals = 2;
constexpr int csv_decimals = 4;

int run_peaks(const inspect_request& request);
int run_clusters(const inspect_request& request);
int run_export_points(const inspect_request& request);

#endif  // ZEL_INSPECT_ANALYSIS_COMMANDS_H
