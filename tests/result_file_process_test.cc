// Linux only: fork, pipes and resource limits; a Windows build runs only the unit tests.
// The result files of a real run that the system stops writing: the program
// must end with error 38, say why and where, and leave both files ending
// after the same whole records, as the complete run wrote them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fault_support.h"
#include "process_folder.h"
#include "process_runner.h"

namespace {

// Five stress states; at threshold 2 each lists the four others, so the
// files hold 2 + 5 * 5 = 27 records each.
const std::string five_points =
    "5\n"
    "  47.1168  59.1391  174.4283  19.9109 0.6010\n"
    " 249.6388  41.4910   41.8711  45.0129 0.5865\n"
    " 183.6237  45.6942  315.1005  32.8809 0.6852\n"
    " 205.4200   2.2154  114.3516  25.7341 0.9997\n"
    " 265.1085  59.8803  134.9488  20.5130 0.8765\n";

class ResultFileProcess : public ProcessFolder {
 protected:
  // A run of grid.zel at threshold 2 into the two files; file_size_limit
  // bytes are the most a file may hold (-1: no limit).
  run_result run(const std::string& distances, const std::string& indices,
                 std::int64_t file_size_limit) const {
    run_options options;
    options.stdin_bytes = "grid.zel\n" + distances + "\n" + indices + "\n2\n\n";
    options.directory = dir_;
    options.file_size_limit = file_size_limit;
    return run_program(options);
  }
};

// RLIMIT_FSIZE stops the writes at a chosen byte. Both files must then hold
// exactly the whole records before that byte, as the complete run wrote
// them. At threshold 2 every group lists all other points.
TEST_F(ResultFileProcess, RefusedWritesLeaveBothFilesAtTheSameLastWholeRecord) {
  constexpr std::int64_t mib = 1 << 20;
  const struct {
    const char* name;
    std::string zel;
    std::int64_t points;
    std::vector<std::int64_t> limits;
  } grids[] = {
      // Groups of 2499 neighbours: limits in a header, at a record's edge,
      // inside one, at 4 MiB, past the flush of the first 1000 groups (at
      // byte 4 * (2 + 1000 * 2500) = 10000008) and in the last record.
      {"2500 points",
       random_grid(2500, 5),
       2500,
       {0, 2, 4, 7, 8, 4 * mib, 4 * mib + 6, 10000008 + 2, 20 * mib + 1,
        4 * (2 + 2500 * 2500) - 2}},
      // Groups of four neighbours, all still buffered when the search ends: the
      // limit falls in grid point 2's group, at record 10 or inside it.
      {"five points", five_points, 5, {4 * 9, 4 * 9 + 2}},
  };
  for (const auto& grid : grids) {
    SCOPED_TRACE(grid.name);
    TearDown();
    SetUp();
    write_file_bytes(path("grid.zel"), grid.zel);
    const run_result full = run("full.ngdbin", "full.ngibin", -1);
    ASSERT_TRUE(full.exited);
    ASSERT_EQ(0, full.status) << full.err;
    const std::string all_distances = read_file_bytes(path("full.ngdbin"));
    const std::string all_indices = read_file_bytes(path("full.ngibin"));
    const std::size_t size = static_cast<std::size_t>(4 * (2 + grid.points * grid.points));
    ASSERT_EQ(size, all_distances.size());
    ASSERT_EQ(size, all_indices.size());

    for (const std::int64_t limit : grid.limits) {
      SCOPED_TRACE("file size limit " + std::to_string(limit));
      std::remove(path("d.ngdbin").c_str());
      std::remove(path("i.ngibin").c_str());
      const run_result r = run("d.ngdbin", "i.ngibin", limit);
      ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
      EXPECT_EQ(38, r.status);
      // The distance file takes every hand-over first, so it is the one refused.
      EXPECT_EQ("File too large\nzel_analyzer: severe (38): error during write, unit 2, file " +
                    path("d.ngdbin") + "\n",
                r.err);
      EXPECT_EQ(std::string::npos, r.out.find("complete")) << r.out;
      const std::size_t kept = static_cast<std::size_t>(limit / 4 * 4);
      const std::string distances = read_file_bytes(path("d.ngdbin"));
      const std::string indices = read_file_bytes(path("i.ngibin"));
      EXPECT_EQ(kept, distances.size());
      EXPECT_EQ(kept, indices.size());
      EXPECT_TRUE(all_distances.compare(0, kept, distances) == 0);
      EXPECT_TRUE(all_indices.compare(0, kept, indices) == 0);
    }
  }
}

}  // namespace
