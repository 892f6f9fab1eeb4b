// The runs of entries against the walk entry by entry: the same entries in
// the same order and the same end, over blocks of every size and pairs cut
// short anywhere.

#include "inspect/group_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "inspect/test_pairs.h"

namespace {

struct walk_record {
  std::vector<std::vector<std::pair<std::int32_t, std::uint32_t>>> groups;
  std::string end;
};

walk_record one_by_one(result_pair& pair, std::size_t block_bytes) {
  walk_record w;
  group_walk walk(pair, block_bytes);
  while (walk.next_group()) {
    auto& group = w.groups.emplace_back();
    std::int32_t j = 0;
    std::uint32_t distance = 0;
    while (walk.next_neighbour(&j, &distance)) group.emplace_back(j, distance);
  }
  w.end = describe(walk.end());
  return w;
}

walk_record in_runs(result_pair& pair, std::size_t block_bytes) {
  walk_record w;
  group_walk walk(pair, block_bytes);
  while (walk.next_group()) {
    auto& group = w.groups.emplace_back();
    for_each_entry(walk, [&](std::int32_t j, float d) {
      group.emplace_back(j, bits_of(d));
      return true;
    });
  }
  w.end = describe(walk.end());
  return w;
}

class GroupEntries : public InspectFiles {
 protected:
  void expect_same_walks(const pair_bytes& p) {
    write_pair(p);
    result_pair pair;
    pair_finding finding;
    if (!open_pair(distance_name(), index_name(), &pair, &finding)) return;
    for (std::size_t block : {4, 8, 12, 20, 36, 1 << 20}) {
      SCOPED_TRACE("block of " + std::to_string(block) + " bytes");
      const walk_record want = one_by_one(pair, block);
      const walk_record got = in_runs(pair, block);
      EXPECT_EQ(want.groups, got.groups);
      EXPECT_EQ(want.end, got.end);
    }
    close_pair(pair);
  }
};

}  // namespace

TEST_F(GroupEntries, RunsHoldTheEntriesOfTheWalk) {
  for (const pair_bytes& p : {four_points(), five_points()}) expect_same_walks(p);
}

TEST_F(GroupEntries, PairsCutShortEndAsTheWalkEnds) {
  const pair_bytes whole = five_points();
  for (std::size_t records = 2; records < whole.indices.size() / 4; ++records) {
    for (std::size_t more : {0, 1}) {
      SCOPED_TRACE(std::to_string(records) + " records, " + std::to_string(more) + " more");
      expect_same_walks(cut_pair(whole, records + more, records));
    }
  }
}

TEST_F(GroupEntries, FilesTheWrongWayRoundStopAsTheWalkStops) {
  const pair_bytes p = four_points();
  pair_bytes swapped{p.indices, p.distances};
  // The headers must agree for the walk to start at all.
  set_record(swapped.distances, 1, bits_of(0.5f));
  set_record(swapped.indices, 1, bits_of(0.5f));
  set_record(swapped.distances, 2, word(4));
  set_record(swapped.indices, 2, word(4));
  expect_same_walks(swapped);
}

// The walk entry by entry hands out any index that does not look swapped;
// the runs stop at every index out of range, since callers index by them.
TEST_F(GroupEntries, AnIndexOutOfRangeStopsTheRuns) {
  for (std::uint32_t bad : {word(0), word(5), word(-1)}) {
    SCOPED_TRACE(bad);
    pair_bytes p = four_points();
    set_record(p.indices, 5, bad);
    write_pair(p);
    result_pair pair;
    pair_finding finding;
    ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &finding));
    const walk_record got = in_runs(pair, 1 << 20);
    EXPECT_EQ("corrupt: grid point 1: index range: neighbour 2, grid point " +
                  std::to_string(static_cast<std::int32_t>(bad)) + ", outside 1..4",
              got.end);
    EXPECT_EQ(1u, got.groups.size());
    close_pair(pair);
  }
}
