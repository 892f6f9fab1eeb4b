/*
 * Tests trim_pair on copies of the five-grid-point pair from five_points(), which write_cut
 * shortens to given record counts in each file and can damage first. Each test checks the result,
 * the one-line text and the bytes left in both files. Some tests then run check and a second trim
 * to show the cut pair is stable. The fake platform can refuse a truncation, which lets a test
 * stop trim between its two cuts.
 */
#include "inspect/pair_trim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "inspect/pair_check.h"
#include "inspect/test_pairs.h"
#include "platform/platform_fake.h"

namespace {

// Both helpers read the fixture's current pair; check returns check_pair's description as text.
class PairTrim : public InspectFiles {
 protected:
  trim_outcome trim() { return trim_pair(distance_name(), index_name()); }
  std::string check() {
    pair_summary summary;
    return describe(check_pair(distance_name(), index_name(), &summary));
  }
};

TEST_F(PairTrim, CutsBothFilesToTheLastGroupWholeInBoth) {
  // Each case lists the record counts written to each file, the expected text and the records each
  // file keeps. For example, with 9 and 12 records the last group whole in both ends at record 7,
  // so both files are cut to 7.
  const struct {
    std::size_t distance_records;
    std::size_t index_records;
    const char* text;
    std::size_t kept;  // records of five_points() in each file afterwards
  } cases[] = {
      {13, 7, "trimmed to grid points 1 to 2 of 5: 7 records per file", 7},
      {6, 14, "trimmed to grid points 1 to 1 of 5: 6 records per file", 6},
      {9, 12, "trimmed to grid points 1 to 2 of 5: 7 records per file", 7},
      {9, 9, "trimmed to grid points 1 to 2 of 5: 7 records per file", 7},
      {15, 14, "trimmed to grid points 1 to 4 of 5: 13 records per file", 13},
      {15, 2, "trimmed to the headers, before grid point 1 of 5: 2 records per file", 2},
      {2, 1, "trimmed to the header records both files hold: 1 record per file", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance_records << " and " << c.index_records);
    write_cut(c.distance_records, c.index_records);
    const trim_outcome done = trim();
    EXPECT_EQ(trim_result::trimmed, done.result);
    EXPECT_EQ(c.text, done.text);
    expect_first_records(c.kept);
    // Then the pair is one that an interrupted run leaves, and a second
    // trim finds nothing to do.
    if (c.kept >= 2) {
      // An incomplete description names the longer file in parentheses, as the failed-cut test
      // shows; no parenthesis means both files now end at the same record.
      EXPECT_EQ(std::string::npos, check().find('(')) << check();
    }
    // Trimming again must change nothing, because the pair already ends after a group whole in
    // both files.
    EXPECT_EQ(trim_result::unchanged, trim().result);
  }
}

// Files of equal length are left untouched whether complete or not, and zero records counts as
// ending inside the headers.
TEST_F(PairTrim, ChangesNothingWhereNothingIsToCut) {
  const struct {
    std::size_t records;
    const char* text;
  } cases[] = {
      {15, "nothing to trim: the pair is complete: 5 grid points"},
      {7, "nothing to trim: both files end after grid point 2 of 5, a whole group in both"},
      {2, "nothing to trim: both files end after the headers, before grid point 1 of 5"},
      {0, "nothing to trim: both files end inside the headers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    write_cut(c.records, c.records);
    const trim_outcome done = trim();
    EXPECT_EQ(trim_result::unchanged, done.result);
    EXPECT_EQ(c.text, done.text);
    expect_first_records(c.records);
  }
}

// Damage is applied before the files are written, and the returned bytes are compared byte for
// byte afterwards to prove that a refusal writes nothing. Corruption in the distance file past the
// end of the index file still refuses, since the whole pair is checked.
TEST_F(PairTrim, RefusesACorruptPairOrFilesOfDifferentRunsChangingNothing) {
  const struct {
    const char* what;
    std::size_t distance_records;
    std::size_t index_records;
    std::function<void(pair_bytes&)> damage;
    const char* text;
  } cases[] = {
      {"corrupt in the shared part", 13, 7,
       [](pair_bytes& p) { set_record(p.distances, 5, bits_of(0.1f)); },
       "refused, both files left as they are: corrupt: grid point 1: distance order: neighbour "
       "2, grid point 3, at 0.1, follows 0.125"},
      {"corrupt beyond the shared part", 13, 7,
       [](pair_bytes& p) { set_record(p.distances, 13, bits_of(0.1f)); },
       "refused, both files left as they are: corrupt: grid point 4: distance order: neighbour "
       "2, at 0.1, follows 0.25 (in the distance file, beyond the end of the index file)"},
      {"asymmetric among the whole groups", 15, 13,
       [](pair_bytes& p) { set_record(p.distances, 13, bits_of(0.375f) + 1); },
       "refused, both files left as they are: corrupt: grid point 3: symmetry: grid point 3 "
       "lists 4 at 0.375, but grid point 4 lists 3 at 0.37500003"},
      {"different runs", 13, 7, [](pair_bytes& p) { set_record(p.indices, 2, word(4)); },
       "refused, both files left as they are: corrupt: identical headers: the files come from "
       "different runs: NGP 5 and 4"},
      {"half a record", 15, 7, [](pair_bytes& p) { p.distances.resize(4 * 15 - 1); },
       "refused, both files left as they are: corrupt: whole records: the distance file is 59 "
       "bytes long, not a whole number of 4-byte records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pair_bytes p = write_cut(c.distance_records, c.index_records, c.damage);
    const trim_outcome done = trim();
    EXPECT_EQ(trim_result::refused, done.result);
    EXPECT_EQ(c.text, done.text);
    EXPECT_EQ(p.distances, contents(distance_name()));
    EXPECT_EQ(p.indices, contents(index_name()));
  }
}

// Only the index file's truncation fails. Because 13 is more than 9, the distance file is cut to 7
// first, which leaves an incomplete pair that a later trim completes once the fault is cleared.
TEST_F(PairTrim, AFailedCutLeavesAPairThatIsStillIncomplete) {
  platform::fake().file_faults[index_name()].refuse_truncate = true;
  write_cut(13, 9);
  const trim_outcome done = trim();
  EXPECT_EQ(trim_result::failed, done.result);
  EXPECT_EQ("cannot cut " + index_name() + " to 7 records: Input/output error", done.text);
  // The longer file went first and is cut already.
  EXPECT_EQ(five_points().distances.substr(0, 4 * 7), contents(distance_name()));
  EXPECT_EQ(
      "incomplete: the run ended after grid point 2 of 5 (the index file holds 2 records more)",
      check());
  platform::fake().file_faults.clear();
  EXPECT_EQ(trim_result::trimmed, trim().result);
  EXPECT_EQ(five_points().indices.substr(0, 4 * 7), contents(index_name()));
}

// Measuring the missing index file fails before any check, so the distance file keeps all its
// bytes.
TEST_F(PairTrim, AMissingFileFails) {
  write(distance_name(), five_points().distances);
  const trim_outcome done = trim();
  EXPECT_EQ(trim_result::failed, done.result);
  EXPECT_EQ(0u, done.text.find("cannot open " + index_name() + ": "));
  EXPECT_EQ(five_points().distances, contents(distance_name()));
}

}  // namespace
