/*
 * Tests check_pair on result pairs written by the reference search, by the program itself, and by
 * hand as pair_bytes (four_points, five_points), whole, damaged, or cut to a number of 4-byte
 * records per file. Each test compares the text of describe with the exact finding. The PairCheck
 * fixture supplies check(), which runs check_pair on the fixture's two file names and keeps the
 * entry count of the summary in entries_. The files must therefore be written before check() is
 * called, and entries_ read only after it. In five_points, record 1 is the threshold 0.5 and
 * record 2 is NGP 5. The groups follow: grid point 1's count at record 3 with its 3 neighbours in
 * records 4–6, point 2's count 0 at 7, point 3 at 8–10, point 4 at 11–13, and point 5 at 14–15.
 */
#include "inspect/pair_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "inspect/symmetry.h"
#include "inspect/test_pairs.h"
#include "io/result_output.h"
#if ZEL_PROCESS_TESTS
#include "process_runner.h"
#endif
#include "search/neighbour_search.h"

namespace {

using point5 = std::array<float, 5>;

// The files it checks are named by InspectFiles; entries_ reflects only the most recent check().
class PairCheck : public InspectFiles {
 protected:
  // summary.entries keeps its default 0 unless check_pair gets past opening the pair, so entries_
  // is 0 after a missing or unopenable file.
  std::string check() {
    pair_summary summary;
    const pair_finding f = check_pair(distance_name(), index_name(), &summary);
    entries_ = summary.entries;
    return describe(f);
  }

  // The plain exhaustive search writes the pair, as a run does.
  void search(const std::vector<point5>& xs, float threshold) {
    // Each point's five coordinates are copied into the grid_point array that reference_search
    // reads.
    grid_points points;
    points.size = xs.size();
    points.data = std::make_unique<grid_point[]>(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      std::copy(xs[k].begin(), xs[k].end(), points.data[k].x);
    }
    // Both files are removed first, so a search in a loop of cases never leaves a previous case's
    // files behind for the check to read.
    std::filesystem::remove(distance_name());
    std::filesystem::remove(index_name());
    result_file distances;
    result_file indices;
    const auto ngp = static_cast<std::int32_t>(xs.size());
    // A fatal failure in opening ends search early; callers wrap search in ASSERT_NO_FATAL_FAILURE
    // so that the whole test stops too.
    ASSERT_NO_FATAL_FAILURE(
        open_result_pair(distance_name(), index_name(), threshold, ngp, &distances, &indices));
    search_output output{&distances, &indices};
    reference_search(points, ngp, threshold, output);
    // Both files are closed before check() reads them.
    close_result_file(distances);
    close_result_file(indices);
  }

  // five_points() cut to these lengths, in records, and what check finds.
  struct cut_finding {
    // Lengths are in 4-byte records, headers included: 15 is the whole of five_points.
    std::size_t distance_records;
    std::size_t index_records;
    const char* finding;
  };
  // Each case rewrites both files from five_points, so the cases don't depend on one another's
  // cuts; the trace names both lengths when a case fails.
  void expect_findings_of_cuts(std::initializer_list<cut_finding> cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.distance_records << " and " << c.index_records);
      write_cut(c.distance_records, c.index_records);
      EXPECT_EQ(c.finding, check());
    }
  }

  // Neighbour records counted by the last check(), twice the number of pairs when the pair is
  // sound.
  std::int64_t entries_ = 0;
};

// Points on the unit sphere, some repeated so that distances of 0 and ties
// occur.
std::vector<point5> sphere_points(std::size_t n, unsigned seed) {
  // A fixed seed gives the same points on every run, so the expected verdicts and counts stay
  // fixed.
  std::mt19937 random(seed);
  std::normal_distribution<float> normal;
  std::vector<point5> xs;
  for (std::size_t k = 0; k < n; ++k) {
    // Every seventh point (k = 6, 13, 20, …) repeats xs[k / 2], which always exists since k / 2 <
    // k. For example, k = 6 copies xs[3], and k = 13 copies xs[6], itself a copy of xs[3]. This
    // yields distances of 0 and ties between equal distances.
    if (k % 7 == 6) {
      xs.push_back(xs[k / 2]);
      continue;
    }
    point5 x;
    float norm = 0;
    for (float& c : x) {
      c = normal(random);
      norm += c * c;
    }
    // Dividing by the length puts every point on the unit sphere.
    for (float& c : x) c /= std::sqrt(norm);
    xs.push_back(x);
  }
  return xs;
}

// 0 and 1 points give pairs with no neighbours at all; the larger thresholds make groups long and
// full of ties.
TEST_F(PairCheck, PairsOfTheReferenceSearchAreSound) {
  const struct {
    std::size_t points;
    float threshold;
    const char* verdict;
  } cases[] = {
      {0, 0.5f, "sound"},  {1, 0.5f, "sound"},  {60, 0.6f, "sound"},
      {60, 1.3f, "sound"}, {60, 2.0f, "sound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, t = " << c.threshold);
    ASSERT_NO_FATAL_FAILURE(search(sphere_points(c.points, 7), c.threshold));
    // entries_ is overwritten by each case; the check after the loop sees the last one, 60 points
    // at t = 2.
    EXPECT_EQ(c.verdict, check());
  }
  // At t = 2 every grid point lists all others (no two of these are
  // opposite): 60 * 59 entries.
  EXPECT_EQ(60 * 59, entries_);
}

// Starting the program itself needs the POSIX process tools.
#if ZEL_PROCESS_TESTS
TEST_F(PairCheck, PairsOfTheProgramAreSound) {
  // The program's own search, on the shipped example: what a user checks
  // after a run.
  std::filesystem::copy_file(std::string(ZEL_SOURCE_DIR) + "/examples/sample.zel",
                             path("sample.zel"));
  // The program is run in the fixture's directory with threshold 0.3 and must exit normally with
  // status 0 before its files are checked.
  const run_result run = run_analyzer(dir_, "sample.zel", "0.3");
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("sound", check());
  // Only a lower bound: the exact number of pairs depends on the example file.
  EXPECT_GT(entries_, 1000);
}
#endif

// Both hand-made pairs are written in turn into the same two files, each replacing the last.
TEST_F(PairCheck, HandMadePairsAreSound) {
  write_pair(four_points());
  EXPECT_EQ("sound", check());
  write_pair(five_points());
  EXPECT_EQ("sound", check());
  // The count comes from five_points: 3 + 0 + 2 + 2 + 1 = 8 neighbour records, that is 4 symmetric
  // pairs.
  EXPECT_EQ(8, entries_);
}

// Each damage is applied to a fresh copy of five_points and names the first property broken in the
// order pair_check.h lists them. A damage that should reach a later property must therefore leave
// every earlier one intact.
TEST_F(PairCheck, EachDamageNamesItsPropertyAndGridPoint) {
  const float nan = std::nanf("");
  const struct {
    const char* what;
    std::function<void(pair_bytes&)> damage;
    const char* finding;
  } cases[] = {
      {"half a record", [](pair_bytes& p) { p.indices += "xy"; },
       "corrupt: whole records: the index file is 62 bytes long, not a whole number of 4-byte "
       "records"},
      {"headers of two runs, one of them short",
       [](pair_bytes& p) {
         // The distance file keeps only the threshold and the index file only both headers. The
         // threshold mismatch is still reported rather than an early end.
         p.distances.resize(4);
         p.indices.resize(8);
         set_record(p.indices, 1, bits_of(0.25f));
       },
       "corrupt: identical headers: the files come from different runs: thresholds 0.5 and "
       "0.25"},
      {"index file longer after the last group", [](pair_bytes& p) { p.indices += le32(0); },
       "corrupt: equal lengths: the index file holds one record more than the distance file, "
       "after the last group"},
      {"distance file far longer after the last group",
       [](pair_bytes& p) { p.distances += le32(0) + le32(0) + le32(0); },
       "corrupt: equal lengths: the distance file holds 3 records more than the index file, "
       "after the last group"},
      {"distance file longer after the last group", [](pair_bytes& p) { p.distances += le32(0); },
       "corrupt: equal lengths: the distance file holds one record more than the index file, "
       "after the last group"},
      {"thresholds differ", [](pair_bytes& p) { set_record(p.indices, 1, bits_of(0.25f)); },
       "corrupt: identical headers: the files come from different runs: thresholds 0.5 and "
       "0.25"},
      {"NGPs differ", [](pair_bytes& p) { set_record(p.indices, 2, word(4)); },
       "corrupt: identical headers: the files come from different runs: NGP 5 and 4"},
      {"files of two runs, of other lengths",
       [](pair_bytes& p) {
         // The index file comes from four_points, so the NGPs and the lengths differ as well as
         // the thresholds, and both differences are named.
         p.indices = four_points().indices;
         set_record(p.indices, 1, bits_of(0.25f));
       },
       "corrupt: identical headers: the files come from different runs: thresholds 0.5 and "
       "0.25, NGP 5 and 4"},
      {"the files given the wrong way round",
       [](pair_bytes& p) { std::swap(p.distances, p.indices); },
       "corrupt: grid point 1: index range: neighbour 1, grid point 1040187392, outside 1..5; "
       "the files may be given in the wrong order: the distance file comes first, then the "
       "index file"},
      {"an index that reads as a distance, in files the right way round",
       [](pair_bytes& p) { set_record(p.indices, 9, bits_of(0.25f)); },
       "corrupt: grid point 3: index range: neighbour 1, grid point 1048576000, outside 1..5"},
      {"threshold above 2",
       [](pair_bytes& p) {
         // The threshold is changed in both files: changing one would break identical headers
         // first.
         set_record(p.distances, 1, bits_of(2.5f));
         set_record(p.indices, 1, bits_of(2.5f));
       },
       "corrupt: threshold: record 1 holds 2.5, outside (0, 2]"},
      {"threshold 0",
       [](pair_bytes& p) {
         // Threshold 0 is written as the all-zero word, in both files for the same reason.
         set_record(p.distances, 1, 0);
         set_record(p.indices, 1, 0);
       },
       "corrupt: threshold: record 1 holds 0, outside (0, 2]"},
      {"counts differ", [](pair_bytes& p) { set_record(p.distances, 7, word(1)); },
       "corrupt: grid point 2: identical counts: count 1 in the distance file, 0 in the index "
       "file"},
      {"negative count",
       [](pair_bytes& p) {
         // Counts are changed in both files so that identical counts holds and count range is the
         // property reached.
         set_record(p.distances, 7, word(-1));
         set_record(p.indices, 7, word(-1));
       },
       "corrupt: grid point 2: count range: count -1, outside 0..4"},
      {"count NGP",
       [](pair_bytes& p) {
         // Count 5 equals NGP, one above the largest allowed count of NGP − 1 = 4.
         set_record(p.distances, 14, word(5));
         set_record(p.indices, 14, word(5));
       },
       "corrupt: grid point 5: count range: count 5, outside 0..4"},
      {"index above NGP", [](pair_bytes& p) { set_record(p.indices, 9, word(6)); },
       "corrupt: grid point 3: index range: neighbour 1, grid point 6, outside 1..5"},
      {"index 0", [](pair_bytes& p) { set_record(p.indices, 10, word(0)); },
       "corrupt: grid point 3: index range: neighbour 2, grid point 0, outside 1..5"},
      {"itself", [](pair_bytes& p) { set_record(p.indices, 9, word(3)); },
       "corrupt: grid point 3: not itself: neighbour 1 is itself"},
      {"distance t", [](pair_bytes& p) { set_record(p.distances, 10, bits_of(0.5f)); },
       "corrupt: grid point 3: distance range: neighbour 2, grid point 4, at 0.5, outside "
       "[0, 0.5)"},
      {"negative distance", [](pair_bytes& p) { set_record(p.distances, 4, bits_of(-0.125f)); },
       "corrupt: grid point 1: distance range: neighbour 1, grid point 5, at -0.125, outside "
       "[0, 0.5)"},
      {"distance not a number", [&](pair_bytes& p) { set_record(p.distances, 15, bits_of(nan)); },
       "corrupt: grid point 5: distance range: neighbour 1, grid point 1, at nan, outside "
       "[0, 0.5)"},
      {"distances decrease", [](pair_bytes& p) { set_record(p.distances, 4, bits_of(0.375f)); },
       "corrupt: grid point 1: distance order: neighbour 2, grid point 3, at 0.25, follows "
       "0.375"},
      {"tie out of order",
       [](pair_bytes& p) {
         // Records 5 and 6 of grid point 1 are both at 0.25, with indices 3 then 4; swapping them
         // breaks only the tie order.
         set_record(p.indices, 5, word(4));
         set_record(p.indices, 6, word(3));
       },
       "corrupt: grid point 1: tie order: neighbour 3, grid point 3, follows grid point 4 at "
       "the same distance 0.25"},
      {"repeated within a tie", [](pair_bytes& p) { set_record(p.indices, 6, word(3)); },
       "corrupt: grid point 1: distinct indices: lists grid point 3 twice"},
      {"repeated at another distance", [](pair_bytes& p) { set_record(p.indices, 6, word(5)); },
       "corrupt: grid point 1: distinct indices: lists grid point 5 twice"},
      {"a record after the last group",
       [](pair_bytes& p) {
         // One zero record is added to both files, so the lengths stay equal and the surplus shows
         // as trailing records rather than as unequal lengths.
         p.distances += le32(0);
         p.indices += le32(0);
       },
       "corrupt: trailing records: 1 record follows the last group"},
      {"groups with no grid points",
       [](pair_bytes& p) {
         // With NGP 0 no group exists, so all 13 records after the headers are trailing.
         set_record(p.distances, 2, word(0));
         set_record(p.indices, 2, word(0));
       },
       "corrupt: trailing records: 13 records follow the headers"},
      {"distance differs in the last bit",
       [](pair_bytes& p) { set_record(p.distances, 13, bits_of(0.375f) + 1); },
       "corrupt: grid point 3: symmetry: grid point 3 lists 4 at 0.375, but grid point 4 lists "
       "3 at 0.37500003"},
      {"one-sided entry", [](pair_bytes& p) { set_record(p.indices, 15, word(2)); },
       "corrupt: grid point 1: symmetry: grid point 1 lists 5 at 0.125, but grid point 5 does "
       "not list 1"},
      {"odd sum of counts",
       [](pair_bytes& p) {
         // Grid point 5's count is set to 0 and its one neighbour record (15) dropped, leaving 3 +
         // 0 + 2 + 2 = 7 entries. Grid point 1's entry for 5 then has no partner, and since the
         // pair is not incomplete check_pair appends the odd sum.
         for (std::string* file : {&p.distances, &p.indices}) {
           set_record(*file, 14, word(0));
           file->resize(4 * 14);
         }
       },
       "corrupt: grid point 1: symmetry: grid point 1 lists 5 at 0.125, but grid point 5 does "
       "not list 1; the sum of the counts, 7, is odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pair_bytes p = five_points();
    c.damage(p);
    write_pair(p);
    EXPECT_EQ(c.finding, check());
  }
}

// The third argument of locate_asymmetry splits the 5 grid points into windows of two, so the
// broken pair, 3 with 4, is found in the second window.
TEST_F(PairCheck, SymmetryIsLocatedWindowByWindow) {
  // Windows of two grid points: the one-sided entry lies in the second.
  pair_bytes p = five_points();
  set_record(p.distances, 13, bits_of(0.375f) + 1);
  write_pair(p);
  result_pair pair;
  pair_finding f;
  ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &f));
  EXPECT_EQ(
      "corrupt: grid point 3: symmetry: grid point 3 lists 4 at 0.375, but grid point 4 lists 3 "
      "at 0.37500003",
      describe(locate_asymmetry(pair, 5, 2)));
  // The pair was opened by hand here, without check_pair's closer, so it is closed by hand.
  close_pair(pair);
}

// Cuts in both files: headers not yet whole, a count in one file only, a group cut inside, or a
// cut between whole groups. A cut at 14 leaves 1's entry for 5 one-sided; this is not symmetry
// corruption, since only groups 1–4 are whole.
TEST_F(PairCheck, EarlyEndsAreIncomplete) {
  expect_findings_of_cuts({
      {0, 0, "incomplete: the run ended before its headers were complete"},
      {2, 1, "incomplete: the run ended before its headers were complete"},
      {1, 2, "incomplete: the run ended before its headers were complete"},
      {2, 2, "incomplete: the run ended before grid point 1 of 5"},
      {3, 2,
       "incomplete: the run ended before grid point 1 of 5 (only the distance file holds grid "
       "point 1's count)"},
      {5, 5,
       "incomplete: the run ended before grid point 1 of 5 (grid point 1's group is cut off "
       "after 2 of 3 neighbours)"},
      {7, 7, "incomplete: the run ended after grid point 2 of 5"},
      {9, 8,
       "incomplete: the run ended after grid point 2 of 5 (grid point 3's group is cut off "
       "after 0 of 2 neighbours; the distance file holds one record more)"},
      // Grid point 1's pair with 5 is one-sided here, but 5's group was never written.
      {14, 14,
       "incomplete: the run ended after grid point 4 of 5 (grid point 5's group is cut off "
       "after 0 of 1 neighbours)"},
      {14, 13,
       "incomplete: the run ended after grid point 4 of 5 (only the distance file holds grid "
       "point 5's count)"},
  });
}

// A killed run can leave either file ahead of the other by any number of
// records: still incomplete, K the last group whole in both.
TEST_F(PairCheck, FilesOfDifferentLengthsAreIncompleteAtTheLastGroupWholeInBoth) {
  // For example, at 13 and 7 the index file ends after grid point 2's count of 0. Groups 1 and 2
  // are whole in both files, and records 8–13 of the distance file are the surplus checked alone.
  expect_findings_of_cuts({
      {13, 7,
       "incomplete: the run ended after grid point 2 of 5 (the distance file holds 6 records "
       "more)"},
      {15, 2,
       "incomplete: the run ended before grid point 1 of 5 (the distance file holds 13 records "
       "more)"},
      {6, 14,
       "incomplete: the run ended after grid point 1 of 5 (the index file holds 8 records "
       "more)"},
      {9, 12,
       "incomplete: the run ended after grid point 2 of 5 (grid point 3's group is cut off "
       "after 1 of 2 neighbours; the index file holds 3 records more)"},
      {15, 14,
       "incomplete: the run ended after grid point 4 of 5 (grid point 5's group is cut off "
       "after 0 of 1 neighbours; the distance file holds one record more)"},
      {7, 8,
       "incomplete: the run ended after grid point 2 of 5 (only the index file holds grid "
       "point 3's count)"},
  });
}

// What the longer file holds beyond the other is held to every property
// that one file can show; in the shared part, to all of them.
TEST_F(PairCheck, CorruptionIsFoundInTheSharedPartAndBeyondIt) {
  // Each case names the files' lengths in records and the damage; the findings show which part
  // each record falls in, shared or beyond.
  const float nan = std::nanf("");
  const struct {
    const char* what;
    std::size_t distance_records;
    std::size_t index_records;
    std::function<void(pair_bytes&)> damage;
    const char* finding;
  } cases[] = {
      {"out of order in the shared part", 13, 7,
       [](pair_bytes& p) { set_record(p.distances, 5, bits_of(0.1f)); },
       "corrupt: grid point 1: distance order: neighbour 2, grid point 3, at 0.1, follows "
       "0.125"},
      {"counts differ in the shared part", 13, 7,
       [](pair_bytes& p) { set_record(p.indices, 7, word(1)); },
       "corrupt: grid point 2: identical counts: count 0 in the distance file, 1 in the index "
       "file"},
      {"one-sided among the shared whole groups", 15, 13,
       [](pair_bytes& p) { set_record(p.distances, 13, bits_of(0.375f) + 1); },
       "corrupt: grid point 3: symmetry: grid point 3 lists 4 at 0.375, but grid point 4 lists "
       "3 at 0.37500003"},
      {"out of order beyond", 13, 7,
       [](pair_bytes& p) { set_record(p.distances, 13, bits_of(0.1f)); },
       "corrupt: grid point 4: distance order: neighbour 2, at 0.1, follows 0.25 (in the "
       "distance file, beyond the end of the index file)"},
      {"not a number beyond", 15, 7,
       [&](pair_bytes& p) { set_record(p.distances, 15, bits_of(nan)); },
       "corrupt: grid point 5: distance range: neighbour 1, at nan, outside [0, 0.5) (in the "
       "distance file, beyond the end of the index file)"},
      {"count near 2^31 beyond", 15, 7,
       [](pair_bytes& p) { set_record(p.distances, 11, word(2147483647)); },
       "corrupt: grid point 4: count range: count 2147483647, outside 0..4 (in the distance "
       "file, beyond the end of the index file)"},
      {"index out of range beyond", 6, 14, [](pair_bytes& p) { set_record(p.indices, 9, word(6)); },
       "corrupt: grid point 3: index range: neighbour 1, grid point 6, outside 1..5 (in the "
       "index file, beyond the end of the distance file)"},
      {"itself beyond", 6, 14, [](pair_bytes& p) { set_record(p.indices, 12, word(4)); },
       "corrupt: grid point 4: not itself: neighbour 1 is itself (in the index file, beyond the "
       "end of the distance file)"},
      {"repeated beyond, in the group cut off in the other file", 9, 15,
       [](pair_bytes& p) { set_record(p.indices, 10, word(1)); },
       "corrupt: grid point 3: distinct indices: lists grid point 1 twice (in the index file, "
       "beyond the end of the distance file)"},
      {"records after the last group beyond", 17, 7,
       [](pair_bytes& p) { p.distances += le32(0) + le32(0); },
       "corrupt: trailing records: 2 records follow the last group (in the distance file, "
       "beyond the end of the index file)"},
  };
  // Damages beyond the shared part carry the suffix that tail_sound adds, naming the longer file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_cut(c.distance_records, c.index_records, c.damage);
    EXPECT_EQ(c.finding, check());
  }
}

// Both files are cut to the same length, so nothing lies beyond the shared part, yet the whole
// groups are still held to symmetry and the group cut off to order.
TEST_F(PairCheck, AnEarlyEndIsStillCheckedAsFarAsItGoes) {
  const struct {
    const char* what;
    std::size_t records;
    std::function<void(pair_bytes&)> damage;
    const char* finding;
  } cases[] = {
      {"one-sided among the whole groups", 13,
       [](pair_bytes& p) { set_record(p.distances, 13, bits_of(0.375f) + 1); },
       "corrupt: grid point 3: symmetry: grid point 3 lists 4 at 0.375, but grid point 4 lists "
       "3 at 0.37500003"},
      {"out of order in the group cut off", 5,
       [](pair_bytes& p) { set_record(p.distances, 5, bits_of(0.1f)); },
       "corrupt: grid point 1: distance order: neighbour 2, grid point 3, at 0.1, follows "
       "0.125"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_cut(c.records, c.records, c.damage);
    EXPECT_EQ(c.finding, check());
  }
}

// Only the distance file is written; check_pair fails on opening the index file before reading
// anything.
TEST_F(PairCheck, AMissingFileIsNamed) {
  write(distance_name(), four_points().distances);
  // Then the system's own words for a missing file, which differ between
  // systems.
  const std::string finding = check();
  // The text after the file name comes from the system and differs between systems, so only the
  // prefix is compared, and something must follow it.
  const std::string named = "cannot open " + index_name() + ": ";
  EXPECT_EQ(named, finding.substr(0, named.size()));
  EXPECT_GT(finding.size(), named.size());
}

}  // namespace
