// The result files of a real run that the system stops writing: the program
// must end with error 38, say why and where, and leave both files ending
// after whole records.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

const std::string script = "grid.zel\nd.ngdbin\ni.ngibin\n2\n\n";

class ResultFileProcess : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override { remove_tree(dir_); }

  // A run in its own folder under the test's directory.
  run_result run_in(const std::string& folder, std::int64_t file_size_limit) {
    const std::string where = dir_ + "/" + folder;
    std::filesystem::create_directory(where);
    write_file_bytes(where + "/grid.zel", five_points);
    run_options options;
    options.stdin_bytes = script;
    options.directory = where;
    options.file_size_limit = file_size_limit;
    return run_program(options);
  }

  std::string dir_;
};

TEST_F(ResultFileProcess, FailedWriteEndsWithError38AfterTheLastWholeRecord) {
  const run_result full = run_in("full", -1);
  ASSERT_TRUE(full.exited);
  ASSERT_EQ(0, full.status) << full.err;
  const std::string all_distances = read_file_bytes(dir_ + "/full/d.ngdbin");
  const std::string all_indices = read_file_bytes(dir_ + "/full/i.ngibin");
  ASSERT_EQ(4u * 27, all_distances.size());
  ASSERT_EQ(4u * 27, all_indices.size());

  // Record 10, in the middle of grid point 2's group, no longer fits: either
  // not at all, or only its first half.
  const struct {
    const char* folder;
    std::int64_t limit;
  } cases[] = {
      {"at_record", 4 * 9},
      {"inside_record", 4 * 9 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const run_result r = run_in(c.folder, c.limit);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(38, r.status);
    EXPECT_NE(std::string::npos, r.err.find("38")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("d.ngdbin")) << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("----- complete -----")) << r.out;

    // The distance file is written first, so it is the one that failed; both
    // hold records 1 to 9, the same bytes as the complete run.
    const std::string distances = read_file_bytes(dir_ + "/" + c.folder + "/d.ngdbin");
    const std::string indices = read_file_bytes(dir_ + "/" + c.folder + "/i.ngibin");
    EXPECT_EQ(all_distances.substr(0, 4 * 9), distances);
    EXPECT_EQ(all_indices.substr(0, 4 * 9), indices);
  }
}

}  // namespace
