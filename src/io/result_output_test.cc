#include "io/result_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/console_output.h"
#include "io/program_end.h"
#include "io/side_by_side.h"
#include "platform/platform_fake.h"
#include "tests/test_bytes.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

namespace {

class ResultFile : public TestFolder {};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ResultFile, WritesFourBytesPerRecordLeastSignificantFirst) {
  result_file file;
  ASSERT_TRUE(open_result_file(path("d.ngdbin"), distance_channel, &file));
  write_record(file, 1, 0.5f);
  write_record(file, 2, std::int32_t{4});
  write_record(file, 3, std::int32_t{-2});
  write_record(file, 4, 0x12345678);
  write_record(file, 5, -0.0f);
  write_record(file, 6, 0.375f);
  close_result_file(file);

  EXPECT_EQ(std::string("\x00\x00\x00\x3f"
                        "\x04\x00\x00\x00"
                        "\xfe\xff\xff\xff"
                        "\x78\x56\x34\x12"
                        "\x00\x00\x00\x80"
                        "\x00\x00\xc0\x3e",
                        24),
            read_file_bytes(path("d.ngdbin")));
  EXPECT_FALSE(file.open);
  EXPECT_EQ("", platform::fake().stdout_bytes);
}

TEST_F(ResultFile, WritesTheLargestRecordBeyondFourGibibytes) {
  result_file file;
  ASSERT_TRUE(open_result_file(path("d.ngdbin"), distance_channel, &file));
  write_record(file, max_record_number, std::int32_t{7});
  close_result_file(file);

  // 4 * 2147483646 does not fit in 32 bits: a wrapped offset lands elsewhere.
  const std::string name = path("d.ngdbin");
  EXPECT_EQ(8589934588u, std::filesystem::file_size(name));
  EXPECT_EQ(std::string("\x07\x00\x00\x00", 4), read_file_tail(name, 4));
}

// Runs of every length, short ones copied into the buffers and long ones
// handed over straight behind them, mixed with single records and small
// buffers that fill in the middle of a run: the files hold exactly what
// one record at a time puts there.
TEST_F(ResultFile, PairedRunsGiveTheBytesOfSingleRecords) {
  for (std::size_t buffer : {std::size_t{64}, std::size_t{4096}, default_result_buffer}) {
    SCOPED_TRACE("buffer of " + std::to_string(buffer) + " bytes");
    const std::string stem = path(std::to_string(buffer));
    result_file d, i, single_d, single_i;
    ASSERT_TRUE(open_result_file(stem + "d", distance_channel, &d, buffer));
    ASSERT_TRUE(open_result_file(stem + "i", index_channel, &i, buffer));
    ASSERT_TRUE(open_result_file(stem + "sd", distance_channel, &single_d, 0));
    ASSERT_TRUE(open_result_file(stem + "si", index_channel, &single_i, 0));
    std::int64_t r = 1;
    std::uint32_t value = 7;
    for (std::size_t n : {0u, 1u, 3u, 2047u, 2048u, 5000u, 17u, 70000u, 2u}) {
      write_record(d, r, static_cast<std::int32_t>(n));
      write_record(i, r, static_cast<std::int32_t>(n));
      write_record(single_d, r, static_cast<std::int32_t>(n));
      write_record(single_i, r, static_cast<std::int32_t>(n));
      ++r;
      std::vector<std::uint32_t> a(n), b(n);
      for (std::size_t k = 0; k < n; ++k) {
        a[k] = value = value * 2654435761u + 1;
        b[k] = value ^ 0x5a5a5a5au;
        write_record(single_d, r + static_cast<std::int64_t>(k), static_cast<std::int32_t>(a[k]));
        write_record(single_i, r + static_cast<std::int64_t>(k), static_cast<std::int32_t>(b[k]));
      }
      write_paired_records(d, i, r, a.data(), b.data(), n);
      r += static_cast<std::int64_t>(n);
    }
    close_open_result_files();
    EXPECT_EQ(4 * static_cast<std::size_t>(r - 1), read_file_bytes(stem + "d").size());
    EXPECT_TRUE(read_file_bytes(stem + "sd") == read_file_bytes(stem + "d"));
    EXPECT_TRUE(read_file_bytes(stem + "si") == read_file_bytes(stem + "i"));
  }
}

// What a kill between any two writes leaves: in turn, the distance file at
// most one piece ahead of the index file, never behind; side by side, either
// file at most one piece ahead of the other. Where groups are shorter than a
// piece, both end after a whole group once the other file has caught up.
TEST_F(ResultFile, FilesGoToTheSystemInPiecesInStep) {
  for (const bool side_by_side : {false, true}) {
    SCOPED_TRACE(side_by_side ? "side by side" : "in turn");
    platform::reset_fake();
    const std::string stem = path(side_by_side ? "s" : "t");
    std::optional<side_by_side_writing> side;
    if (side_by_side) side.emplace().lend(true);
    result_file d;
    result_file i;
    ASSERT_NO_FATAL_FAILURE(open_result_pair(stem + ".ngdbin", stem + ".ngibin", 0.5f, 1, &d, &i));
    // Buffered groups of 0 to 1499 records, and two longer than a piece that
    // go straight from the caller's memory. The two files' values differ, so
    // that a piece written to the wrong file shows.
    std::vector<std::uint32_t> distances(3 * piece_records);
    std::vector<std::uint32_t> indices(3 * piece_records);
    for (std::size_t k = 0; k < distances.size(); ++k) {
      distances[k] = static_cast<std::uint32_t>(k);
      indices[k] = static_cast<std::uint32_t>(k) ^ 0x5a5a5a5au;
    }
    std::vector<std::int64_t> group_ends = {2};
    std::int64_t r = 2;
    std::uint32_t seed = 1;
    for (int g = 0; g < 8000; ++g) {
      seed = seed * 1103515245u + 12345u;
      const std::size_t n = g == 900 || g == 2500 ? 2 * piece_records + 17 : (seed >> 8) % 1500;
      ++r;
      write_record(d, r, static_cast<std::int32_t>(n));
      write_record(i, r, static_cast<std::int32_t>(n));
      write_paired_records(d, i, r + 1, distances.data(), indices.data(), n);
      r += static_cast<std::int64_t>(n);
      end_paired_group(d, i, r);
      group_ends.push_back(r);
    }
    close_result_file(d);
    close_result_file(i);
    side.reset();
    ASSERT_EQ(static_cast<std::uintmax_t>(4 * r), std::filesystem::file_size(stem + ".ngibin"));
    if (side_by_side) {
      EXPECT_TRUE(read_file_bytes(path("t.ngdbin")) == read_file_bytes(stem + ".ngdbin"));
      EXPECT_TRUE(read_file_bytes(path("t.ngibin")) == read_file_bytes(stem + ".ngibin"));
    }

    std::int64_t nd = 0;
    std::int64_t ni = 0;
    std::int64_t at_group_ends = 0;
    for (const auto& w : platform::fake().file_writes) {
      const auto end = static_cast<std::int64_t>(w.end / 4);
      std::int64_t& written = w.name == stem + ".ngdbin" ? nd : ni;
      written = std::max(written, end);
      if (!side_by_side) {
        ASSERT_LE(ni, nd);
      }
      ASSERT_LE(std::abs(nd - ni), piece_records);
      if (nd == ni && std::binary_search(group_ends.begin(), group_ends.end(), ni)) {
        ++at_group_ends;
      }
    }
    EXPECT_EQ(r, nd);
    EXPECT_EQ(r, ni);
    // Most hand-overs end with a whole group: only the buffer's filling and
    // the two long groups cut one.
    const auto writes = static_cast<std::int64_t>(platform::fake().file_writes.size());
    EXPECT_GT(at_group_ends, writes / 2 * 8 / 10) << writes;
  }
}

TEST_F(ResultFile, OpensUnderTheFirst256CharactersWithoutBlanks) {
  const std::string plain = path("a.ngdbin");
  // A name that fills the 256 characters, and what lies behind them.
  std::string full = path("");
  full += std::string(256 - full.size() - 7, 'b') + ".ngibin";
  ASSERT_EQ(256u, full.size());
  // A shorter name whose blanks reach past the 256th character.
  std::string short_name = path("c.ngdbin");

  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"   " + plain + std::string(300 - plain.size() - 3, ' '), plain},
      {full + "IGNORED" + std::string(300 - 256 - 7, ' '), full},
      {short_name + std::string(256 - short_name.size(), ' ') + "xyz", short_name},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    result_file file;
    ASSERT_TRUE(open_result_file(c.given, index_channel, &file));
    EXPECT_EQ(c.expected, file.name);
    EXPECT_EQ(index_channel, file.channel);
    EXPECT_TRUE(file.open);
    close_result_file(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(c.expected));
    EXPECT_EQ(0u, std::filesystem::file_size(c.expected));
  }
}

TEST_F(ResultFile, OpenFailsSilentlyAndLeavesExistingEntriesUntouched) {
  const std::string existing = path("other.ngdbin");
  {
    std::ofstream out(existing, std::ios::binary);
    out << "another program's data";
  }
  std::filesystem::create_directory(path("folder.ngdbin"));

  const std::string names[] = {existing, path("folder.ngdbin"), path("missing/d.ngdbin"),
                               std::string(300, ' ')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    result_file file;
    EXPECT_FALSE(open_result_file(name, distance_channel, &file));
    EXPECT_FALSE(file.open);
  }
  EXPECT_EQ("another program's data", read_file_bytes(existing));
  EXPECT_TRUE(std::filesystem::is_directory(path("folder.ngdbin")));
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
  EXPECT_EQ("", platform::fake().stdout_bytes);
  EXPECT_EQ("", platform::fake().stderr_bytes);
}

TEST_F(ResultFile, SameNameTwiceFailsTheSecondOpenAndKeepsTheFirstFile) {
  result_file distances;
  result_file indices;
  ASSERT_TRUE(open_result_file(path("same"), distance_channel, &distances));
  EXPECT_FALSE(open_result_file(path("same"), index_channel, &indices));

  // The end of the program closes the first one; it stays, empty.
  close_open_result_files();
  EXPECT_FALSE(distances.open);
  EXPECT_EQ(0u, std::filesystem::file_size(path("same")));
}

TEST_F(ResultFile, RecordNumberOutOfRangeEndsWithError25AndWritesNothing) {
  const std::int64_t numbers[] = {0, -1, max_record_number + 1, INT64_MIN};
  for (std::int64_t r : numbers) {
    SCOPED_TRACE(r);
    reset_test_state();
    const std::string name = path("d" + std::to_string(r));
    result_file file;
    ASSERT_TRUE(open_result_file(name, index_channel, &file));
    EXPECT_EQ(error_record_number, exit_status_of([&] { write_record(file, r, 1.0f); }));
    EXPECT_EQ(0u, std::filesystem::file_size(name));
    EXPECT_PRED2(contains, platform::fake().stderr_bytes, name);
    EXPECT_FALSE(file.open);  // the exit closed it
  }
}

// A write refused in the middle of a record, as a full disk refuses it: the
// file is cut back to its last whole record, the other file gives up the
// records the first could not take, and the exit names the system's reason.
TEST_F(ResultFile, FailedWriteEndsWithError38AndLeavesBothFilesPaired) {
  result_file distances;
  result_file indices;
  ASSERT_TRUE(open_result_file(path("d.ngdbin"), distance_channel, &distances));
  ASSERT_TRUE(open_result_file(path("i.ngibin"), index_channel, &indices));
  platform::fake().file_faults[path("d.ngdbin")].refuse_writes_from = 6;
  for (std::int64_t r = 1; r <= 3; ++r) {
    write_record(distances, r, 0.5f);
    write_record(indices, r, static_cast<std::int32_t>(r));
  }

  // The records wait in the buffers until the files are flushed.
  EXPECT_EQ(error_write, exit_status_of([] { flush_result_files(); }));
  EXPECT_EQ(
      "No space left on device\n"
      "zel_analyzer: severe (38): error during write, unit 2, file " +
          path("d.ngdbin") + "\n",
      platform::fake().stderr_bytes);
  EXPECT_FALSE(distances.open);
  EXPECT_FALSE(indices.open);
  EXPECT_EQ(std::string("\x00\x00\x00\x3f", 4), read_file_bytes(path("d.ngdbin")));
  EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), read_file_bytes(path("i.ngibin")));
}

// Side by side, a write refused within a record of either file: the exit
// names the file that failed, and the other file, which may have gone ahead
// by a piece meanwhile, is cut back to the same last whole record.
TEST_F(ResultFile, AFailedWriteSideBySideLeavesBothFilesPaired) {
  constexpr std::int64_t kept = 40000;
  std::vector<std::uint32_t> distances(3 * kept);
  std::vector<std::uint32_t> indices(3 * kept);
  for (std::size_t k = 0; k < distances.size(); ++k) {
    distances[k] = static_cast<std::uint32_t>(k);
    indices[k] = ~static_cast<std::uint32_t>(k);
  }
  const struct {
    const char* failing;
    int channel;
  } cases[] = {{"a.ngdbin", distance_channel}, {"b.ngibin", index_channel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    platform::reset_fake();
    const std::string stem = path(c.failing).substr(0, path(c.failing).size() - 7);
    side_by_side_writing side;
    side.lend(true);
    result_file d;
    result_file i;
    ASSERT_TRUE(open_result_file(stem + ".ngdbin", distance_channel, &d));
    ASSERT_TRUE(open_result_file(stem + ".ngibin", index_channel, &i));
    platform::fake().file_faults[path(c.failing)].refuse_writes_from = 4 * kept + 2;

    EXPECT_EQ(error_write, exit_status_of([&] {
                write_paired_records(d, i, 1, distances.data(), indices.data(), distances.size());
                flush_result_files();
              }));
    EXPECT_EQ(
        "No space left on device\n"
        "zel_analyzer: severe (38): error during write, unit " +
            std::to_string(c.channel) + ", file " + path(c.failing) + "\n",
        platform::fake().stderr_bytes);
    const std::string d_bytes = read_file_bytes(stem + ".ngdbin");
    const std::string i_bytes = read_file_bytes(stem + ".ngibin");
    ASSERT_EQ(static_cast<std::size_t>(4 * kept), d_bytes.size());
    ASSERT_EQ(static_cast<std::size_t>(4 * kept), i_bytes.size());
    EXPECT_EQ(0, std::memcmp(d_bytes.data(), distances.data(), d_bytes.size()));
    EXPECT_EQ(0, std::memcmp(i_bytes.data(), indices.data(), i_bytes.size()));
  }
}

TEST_F(ResultFile, FailedCloseEndsWithError28AndClosesNothingTwice) {
  result_file file;
  ASSERT_TRUE(open_result_file(path("d.ngdbin"), distance_channel, &file));
  platform::fake().file_faults[path("d.ngdbin")].refuse_close = true;

  EXPECT_EQ(error_close, exit_status_of([&] { close_result_file(file); }));
  EXPECT_FALSE(file.open);
  EXPECT_EQ("Input/output error\nzel_analyzer: severe (28): failure to close, unit 2, file " +
                path("d.ngdbin") + "\n",
            platform::fake().stderr_bytes);
  // Nothing is left for the end of the program; a second close of the same
  // handle would have been reported as a bad handle.
  EXPECT_EQ(-1, exit_status_of([] { close_open_result_files(); }));
  EXPECT_TRUE(platform::fake().open_files.empty());
}

TEST_F(ResultFile, EndOfProgramClosesEveryFileEvenWhenOneFails) {
  result_file distances;
  result_file indices;
  ASSERT_TRUE(open_result_file(path("d.ngdbin"), distance_channel, &distances));
  ASSERT_TRUE(open_result_file(path("i.ngibin"), index_channel, &indices));
  write_record(indices, 1, 0.5f);
  platform::fake().file_faults[path("d.ngdbin")].refuse_close = true;

  EXPECT_EQ(error_close, exit_status_of([] { close_open_result_files(); }));
  EXPECT_FALSE(distances.open);
  EXPECT_FALSE(indices.open);
  EXPECT_PRED2(contains, platform::fake().stderr_bytes, path("d.ngdbin"));
  EXPECT_EQ(std::string("\x00\x00\x00\x3f", 4), read_file_bytes(path("i.ngibin")));
  EXPECT_TRUE(platform::fake().open_files.empty());

  // With every file closed there is nothing left to fail.
  EXPECT_EQ(-1, exit_status_of([] { close_open_result_files(); }));
  // And the closed records can be opened again under new names.
  ASSERT_TRUE(open_result_file(path("d2.ngdbin"), distance_channel, &distances));
  close_result_file(distances);
}

}  // namespace
