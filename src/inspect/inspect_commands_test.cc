#include "inspect/inspect_commands.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "inspect/result_pair.h"
#include "inspect/test_pairs.h"
#include "io/result_file.h"
#include "model/zel_reader.h"
#if ZEL_PROCESS_TESTS
#include "process_runner.h"
#endif
#include "search/neighbour_search.h"
#include "tests/test_state.h"

namespace {

// One neighbour entry: grid point i lists j at the distance with these bits.
using entry = std::tuple<std::int32_t, std::int32_t, std::uint32_t>;

std::uint32_t record(const std::string& bytes, std::size_t r) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) {
    v = v << 8 | static_cast<unsigned char>(bytes[4 * (r - 1) + static_cast<std::size_t>(k)]);
  }
  return v;
}

// A plain reader of a sound pair, independent of the inspector's walk.
std::vector<std::vector<entry>> groups_of(const pair_bytes& p) {
  std::vector<std::vector<entry>> groups;
  const auto ngp = static_cast<std::int32_t>(record(p.indices, 2));
  std::size_t r = 3;
  for (std::int32_t i = 1; i <= ngp; ++i) {
    auto& group = groups.emplace_back();
    const std::uint32_t count = record(p.indices, r++);
    for (std::uint32_t k = 0; k < count; ++k, ++r) {
      group.emplace_back(i, static_cast<std::int32_t>(record(p.indices, r)),
                         record(p.distances, r));
    }
  }
  return groups;
}

class InspectCommands : public InspectFiles {
 protected:
  inspect_request request(const std::string& command) const {
    inspect_request r;
    r.command = command;
    r.distance_file = distance_name();
    r.index_file = index_name();
    return r;
  }
  int show(std::int64_t first, std::int64_t last) {
    inspect_request r = request("show");
    r.first = first;
    r.last = last;
    return run_show(r);
  }
  const std::string& out() const { return platform::fake().stdout_bytes; }
  const std::string& err() const { return platform::fake().stderr_bytes; }
};

TEST_F(InspectCommands, ShowListsNeighboursNearestFirst) {
  write_pair(four_points());
  EXPECT_EQ(status_ok, show(1, 1));
  EXPECT_EQ(
      "grid point 1: 2 neighbours\n"
      "  index  distance\n"
      "      3  0.25\n"
      "      4  0.375\n",
      out());

  reset_test_state();
  EXPECT_EQ(status_ok, show(2, 4));
  EXPECT_EQ(
      "grid point 2: no neighbours\n"
      "\n"
      "grid point 3: 1 neighbour\n"
      "  index  distance\n"
      "      1  0.25\n"
      "\n"
      "grid point 4: 1 neighbour\n"
      "  index  distance\n"
      "      1  0.375\n",
      out());
  EXPECT_EQ("", err());
}

TEST_F(InspectCommands, ShowRefusesGridPointsOutsideTheFiles) {
  write_pair(four_points());
  EXPECT_EQ(status_usage, show(3, 5));
  EXPECT_EQ("zel_inspect: show: grid point 5 is not in 1..4\n", err());
  EXPECT_EQ("", out());
}

TEST_F(InspectCommands, ShowOfAnEarlyEndShowsTheWholeGroupsThenSaysSo) {
  pair_bytes p = five_points();
  p.distances.resize(4 * 9);  // grid point 3's group cut off after its first neighbour
  p.indices.resize(4 * 9);
  write_pair(p);
  EXPECT_EQ(status_incomplete, show(2, 5));
  EXPECT_EQ("grid point 2: no neighbours\n", out());
  EXPECT_EQ(
      "zel_inspect: show: incomplete: the run ended after grid point 2 of 5 (grid point 3's "
      "group is cut off after 1 of 2 neighbours)\n",
      err());
}

TEST_F(InspectCommands, ExportWritesEveryEntryOncePerLine) {
  write_pair(four_points());
  EXPECT_EQ(status_ok, run_export(request("export")));
  EXPECT_EQ("i,j,distance\n1,3,0.25\n1,4,0.375\n3,1,0.25\n4,1,0.375\n", out());

  reset_test_state();
  inspect_request tsv = request("export");
  tsv.tsv = true;
  EXPECT_EQ(status_ok, run_export(tsv));
  EXPECT_EQ("i\tj\tdistance\n1\t3\t0.25\n1\t4\t0.375\n3\t1\t0.25\n4\t1\t0.375\n", out());
}

TEST_F(InspectCommands, ExportStopsAtTheFirstBrokenGroup) {
  pair_bytes p = five_points();
  set_record(p.distances, 7, word(1));
  write_pair(p);
  EXPECT_EQ(status_failed, run_export(request("export")));
  EXPECT_EQ("i,j,distance\n1,5,0.125\n1,3,0.25\n1,4,0.25\n", out());
  EXPECT_EQ(
      "zel_inspect: export: corrupt: grid point 2: identical counts: count 1 in the distance "
      "file, 0 in the index file\n",
      err());
}

// Starting the program itself needs the POSIX process tools.
#if ZEL_PROCESS_TESTS
TEST_F(InspectCommands, ExportOfARunReadsBackAsTheReferenceSearch) {
  // The program's search on 400 grid points of the example; the plain
  // exhaustive search on the same points, independently read back.
  std::ifstream sample(std::string(ZEL_SOURCE_DIR) + "/examples/sample.zel");
  std::string line;
  std::getline(sample, line);
  std::string zel = "400\n";
  for (int k = 0; k < 400 && std::getline(sample, line); ++k) zel += line + "\n";
  write(path("grid.zel"), zel);
  run_options options;
  options.directory = dir_;
  options.stdin_bytes = "grid.zel\nrun.ngdbin\nrun.ngibin\n0.6\n\n";
  const run_result run = run_program(options);
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(0, run.status) << run.err;

  std::int32_t ngp = 0;
  grid_points points;
  ASSERT_FALSE(read_zel_file(path("grid.zel"), &ngp, &points).failed);
  result_file distances;
  result_file indices;
  ASSERT_TRUE(open_result_file(path("ref.ngdbin"), distance_channel, &distances));
  ASSERT_TRUE(open_result_file(path("ref.ngibin"), index_channel, &indices));
  for (result_file* file : {&distances, &indices}) {
    write_record(*file, 1, 0.6f);
    write_record(*file, 2, ngp);
  }
  search_output output{&distances, &indices};
  reference_search(points, ngp, 0.6f, output);
  close_result_file(distances);
  close_result_file(indices);
  std::vector<entry> expected;
  for (const auto& group :
       groups_of({contents(path("ref.ngdbin")), contents(path("ref.ngibin"))})) {
    expected.insert(expected.end(), group.begin(), group.end());
  }
  ASSERT_GT(expected.size(), 1000u);

  reset_test_state();
  ASSERT_EQ(status_ok, run_export(request("export")));
  std::istringstream csv(out());
  std::getline(csv, line);
  EXPECT_EQ("i,j,distance", line);
  std::vector<entry> exported;
  while (std::getline(csv, line)) {
    std::int32_t i = 0;
    std::int32_t j = 0;
    float d = 0;
    const char* at = line.data();
    const char* end = line.data() + line.size();
    at = std::from_chars(at, end, i).ptr + 1;
    at = std::from_chars(at, end, j).ptr + 1;
    ASSERT_EQ(end, std::from_chars(at, end, d).ptr) << line;
    exported.emplace_back(i, j, bits(d));
  }
  EXPECT_EQ(expected, exported);
}
#endif

TEST_F(InspectCommands, SeekFindsEveryGroupAcrossBlocks) {
  // Blocks of 16 bytes: almost every count falls outside the block held.
  pair_bytes p = five_points();
  write_pair(p);
  const auto groups = groups_of(p);
  for (std::int32_t target = 1; target <= 5; ++target) {
    SCOPED_TRACE(target);
    result_pair pair;
    pair_finding f;
    ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &f));
    group_walk walk(pair, 16);
    ASSERT_TRUE(walk.seek_group(target));
    std::vector<entry> group;
    std::int32_t j = 0;
    std::uint32_t d = 0;
    while (walk.next_neighbour(&j, &d)) group.emplace_back(walk.point(), j, d);
    EXPECT_EQ(groups[static_cast<std::size_t>(target - 1)], group);
    close_pair(pair);
  }

  // With the usual blocks the whole walk costs one read of each file.
  result_pair pair;
  pair_finding f;
  ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &f));
  group_walk walk(pair);
  ASSERT_TRUE(walk.seek_group(5));
  std::int32_t j = 0;
  std::uint32_t d = 0;
  while (walk.next_neighbour(&j, &d)) {
  }
  EXPECT_EQ(2, walk.reads());
  close_pair(pair);
}

TEST_F(InspectCommands, StatsShowsCountsAndDistances) {
  write_pair(four_points());
  inspect_request r = request("stats");
  r.bins = 4;
  r.svg_file = path("d.svg");
  EXPECT_EQ(status_ok, run_stats(r));
  EXPECT_EQ(
      "grid points         4\n"
      "pairs               2\n"
      "threshold           0.5\n"
      "neighbours per grid point\n"
      "  min               0\n"
      "  max               2\n"
      "  mean              1.00\n"
      "  quantiles         10%: 0  25%: 0  50%: 1  75%: 1  90%: 2\n"
      "distances of the pairs over [0, 0.5)\n"
      "  [0, 0.125)     0\n"
      "  [0.125, 0.25)  0\n"
      "  [0.25, 0.375)  1  ########################################\n"
      "  [0.375, 0.5)   1  ########################################\n",
      out());

  const std::string svg = contents(path("d.svg"));
  EXPECT_EQ(0u, svg.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_EQ("</svg>\n", svg.substr(svg.size() - 7));
  std::size_t bars = 0;
  for (std::size_t at = 0; (at = svg.find("fill=\"#4a78a8\"", at)) != std::string::npos; ++at) {
    ++bars;
  }
  EXPECT_EQ(2u, bars);
  EXPECT_NE(std::string::npos, svg.find("<title>[0.25, 0.375): 1</title>"));
}

}  // namespace
