#include "model/zel_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform_fake.h"
#include "tests/test_bytes.h"
#include "tests/test_fixtures.h"
#include "tests/test_state.h"

namespace {

class ZelReader : public TestFolder {
 protected:
  std::string write_file(const std::string& name, const std::string& content) {
    write_file_bytes(path(name), content);
    return path(name);
  }

  // Reads a ZEL file of this content with NGP starting at zero, as at
  // program start.
  zel_failure read(const std::string& content) {
    ngp_ = 0;
    points_ = grid_points{};
    return read_zel_file(write_file("grid.zel", content), &ngp_, &points_);
  }

  std::int32_t ngp_ = 0;
  grid_points points_;
};

TEST_F(ZelReader, BuildsPointsInFileOrder) {
  // Coordinates as bit patterns from tools/golden_coordinates.py, which also
  // converts the degrees as the reader must.
  const zel_failure failure = read("3\r\n30 20 210 70 0.5\r\n0,0,90,90,0\r\n350 5 80 10 1\r\n");
  ASSERT_FALSE(failure.failed) << failure.message;
  ASSERT_EQ(3, ngp_);
  ASSERT_EQ(3u, points_.size);
  const std::uint32_t golden[3][5] = {
      {0xBEAAD8D9, 0xBF1AC209, 0xBF0E81F6, 0xBEA48DBD, 0x3EA9D57D},  // 30 20 210 70 0.5
      {0x3E8483EE, 0xBF7746EA, 0xB358C844, 0x278F4D94, 0xB3A29633},  // 0 0 90 90 0
      // 350 degrees: pi / 180 in double would give another float.
      {0x3F61C063, 0xBE743559, 0x3D4C0B5C, 0x3E951B11, 0xBE8EF4D2},  // 350 5 80 10 1
  };
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(golden[i][k], bits_of(points_.data[i].x[k])) << "point " << i + 1 << " x" << k + 1;
    }
  }
}

TEST_F(ZelReader, ReportsFailuresWithTheReadNumber) {
  const char* invalid = "Invalid data at the line number";
  const char* memory = "Memory allocation error";
  static const struct {
    std::string content;
    const char* message;
    std::int32_t line_number;
  } cases[] = {
      {"", invalid, 1},
      {"\n  \n\n", invalid, 1},
      {"abc\n", invalid, 1},
      {"3\n1 2 3 4 5\n1 2 3 4 5\n", invalid, 4},
      // The blank line is passed over: the third read is the bad one.
      {"3\n1 2 3 4 5\n\n1 2 x 4 5\n1 2 3 4 5\n", invalid, 3},
      {"2\n1 2 3 4 5\n\x1A\n1 2 3 4 5\n", invalid, 3},
      {"1\n1 2 3 4 3.5E38\n", invalid, 2},
      {"1\n1 2 3 4\n", invalid, 2},
      // A CR directly after a number ends its line only before an LF.
      {"1\n10 20 30 40 0.5\r", invalid, 2},
      {"1\n10 20 30 40 0.5\r 7\n", invalid, 2},
      {"1\r10 20 30 40 0.5\r", invalid, 1},
      {"76695845\n", memory, 0},
      {"2147483647\n", memory, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const zel_failure failure = read(c.content);
    EXPECT_TRUE(failure.failed);
    EXPECT_STREQ(c.message, failure.message);
    EXPECT_EQ(c.line_number, failure.line_number);
    EXPECT_TRUE(platform::fake().open_files.empty()) << "the ZEL file was left open";
  }
}

TEST_F(ZelReader, LineEndsReadAlike) {
  // A CR LF line end, or a last line without any, reads as an LF does.
  const char* const plain = "1\n10 20 30 40 0.5\n";
  ASSERT_FALSE(read(plain).failed);
  const grid_point want = points_.data[0];
  for (const char* content : {"1\r\n10 20 30 40 0.5\r\n", "1\n10 20 30 40 0.5\r\n",
                              "1\n10 20 30 40 0.5", "1\n10 20 30 40 0.5 \r"}) {
    SCOPED_TRACE(content);
    const zel_failure failure = read(content);
    ASSERT_FALSE(failure.failed) << failure.message;
    ASSERT_EQ(1u, points_.size);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits, not values, must match
    EXPECT_EQ(0, std::memcmp(&want, &points_.data[0], sizeof(grid_point)));
  }
}

TEST_F(ZelReader, MissingFile) {
  const zel_failure failure = read_zel_file(dir_ + "/none.zel", &ngp_, &points_);
  EXPECT_TRUE(failure.failed);
  EXPECT_STREQ("ZEL file not found", failure.message);
  EXPECT_EQ(0, failure.line_number);
}

TEST_F(ZelReader, CountsWithoutPoints) {
  static const struct {
    const char* content;
    std::int32_t ngp;
  } cases[] = {
      {"0\n1 2 3 4 5\n", 0},
      {"-5\n", -5},
      {",\n", 0},  // a null value: NGP keeps its starting value
      {"2.9 13\n1 2 3 4 5\n1 2 3 4 5", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const zel_failure failure = read(c.content);
    EXPECT_FALSE(failure.failed) << failure.message;
    EXPECT_EQ(c.ngp, ngp_);
    EXPECT_EQ(static_cast<std::size_t>(c.ngp > 0 ? c.ngp : 0), points_.size);
  }
}

TEST_F(ZelReader, NullValueRepeatsTheAngleAsWritten) {
  // A null angle stands for the previous grid point's angle in degrees,
  // converted once, exactly as if it had been written again.
  static const struct {
    const char* with_nulls;
    const char* written_out;
  } cases[] = {
      {"2\n1 2 3.5 4 0.1\n10,20,,40,0.5\n", "2\n1 2 3.5 4 0.1\n10,20,3.5,40,0.5\n"},
      {"2\n1 2 3.5 4 0.1\n2*,30,40,0.5\n", "2\n1 2 3.5 4 0.1\n1,2,30,40,0.5\n"},
      {"2\n1 2 3.5 4 0.1\n10 20 30 40 /\n", "2\n1 2 3.5 4 0.1\n10 20 30 40 0.1\n"},
      // Before the first read every holder is zero.
      {"1\n,,,,/\n", "1\n0 0 0 0 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_nulls);
    ASSERT_FALSE(read(c.with_nulls).failed);
    const grid_point got = points_.data[ngp_ - 1];
    ASSERT_FALSE(read(c.written_out).failed);
    const grid_point want = points_.data[ngp_ - 1];
    // Bit patterns, not values: -0 and 0 must not pass for each other.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits, not values, must match
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof(grid_point)));
  }
}

TEST_F(ZelReader, HandsBackTheValuesAsRead) {
  // The values are those the points were built from: a null value or a
  // slash repeats the grid point before, a failure is the plain reader's.
  static const struct {
    const char* content;
    bool failed;
    std::int32_t line_number;
    std::vector<zel_values> values;
  } cases[] = {
      {"2\n30 20 210 70 0.5\n,,-90,5,/\n",
       false,
       0,
       {{30, 20, 210, 70, 0.5f}, {30, 20, -90, 5, 0.5f}}},
      {"1\n350 -5 80 10 1\n", false, 0, {{350, -5, 80, 10, 1}}},
      {"3\n1 2 3 4 5\n1 2 x 4 5\n1 2 3 4 5\n", true, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string name = write_file("values.zel", c.content);
    std::int32_t ngp = 0;
    grid_points points;
    std::vector<zel_values> values;
    const zel_failure failure = read_zel_file(name, &ngp, &points, &values);
    const zel_failure plain = read(c.content);
    EXPECT_EQ(c.failed, failure.failed);
    EXPECT_STREQ(plain.message, failure.message);
    EXPECT_EQ(c.line_number, failure.line_number);
    EXPECT_TRUE(platform::fake().open_files.empty()) << "the ZEL file was left open";
    if (c.failed) continue;
    EXPECT_EQ(c.values, values);
    ASSERT_EQ(points_.size, points.size);
    for (std::size_t k = 0; k < points.size; ++k) {
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits, not values, must match
      EXPECT_EQ(0, std::memcmp(&points_.data[k], &points.data[k], sizeof(grid_point)));
    }
  }
}

// The whole outcome of one read, to set the window reader beside the
// reader that takes one line after another.
struct read_result {
  zel_failure failure;
  std::int32_t ngp = 0;
  grid_points points;
  std::vector<zel_values> values;
};

read_result read_with(const std::string& name, const zel_read_settings& settings) {
  read_result r;
  r.failure = read_zel_file(name, &r.ngp, &r.points, &r.values, settings);
  return r;
}

void expect_same_read(const read_result& want, const read_result& got) {
  EXPECT_EQ(want.failure.failed, got.failure.failed);
  EXPECT_STREQ(want.failure.message, got.failure.message);
  EXPECT_EQ(want.failure.line_number, got.failure.line_number);
  EXPECT_EQ(want.ngp, got.ngp);
  if (want.failure.failed || got.failure.failed) return;
  EXPECT_EQ(want.values, got.values);
  ASSERT_EQ(want.points.size, got.points.size);
  for (std::size_t k = 0; k < got.points.size; ++k) {
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    ASSERT_EQ(0, std::memcmp(&want.points.data[k], &got.points.data[k], sizeof(grid_point)))
        << "grid point " << k + 1;
  }
}

// Windows of a few bytes, read a few bytes at a time, cut into pieces for
// up to three threads: every line meets a window's edge somewhere.
const zel_read_settings small_windows[] = {
    {false, 1, 16, 16}, {false, 2, 24, 5},  {false, 3, 40, 7},
    {false, 2, 64, 64}, {false, 3, 256, 3},
};

TEST_F(ZelReader, WindowsReadWhatTheLineReaderReads) {
  // Lines that are not plain in every way the format allows, among plain
  // ones, and failures after them.
  static const char* const contents[] = {
      "4\n1 2 3 4 0.5\n10,20,,40,0.5\n5 6 7 8 0.25\n,,,,/\n",
      "3\n1 2 3 4 0.5\n2*7 3*0.5\n1.5-1 2E 3d1 4q-1 .5\n",
      "3\n1 2\n3 4 0.5\n\n\n   \n9 8 7 6 0.1 extra values here\n5 6 7 8 0.2/ignored\n",
      "3\r\n1 2 3 4 0.5\r\n10 20 30 40 /\r\n 11\t22\t33\t44\t0.3\r\n",
      "2\n1 2 3 4 0.5\n1 2 3 4 0.5",                 // no LF at the end
      "2\n1 2 3 4 0.5\n1 2 3 4 0.5\r",               // a CR at the very end
      "3\n1 2 3 4 0.5\n1 2 x 4 0.5\n1 2 3 4 0.5\n",  // invalid in the middle
      "3\n1 2 3 4 0.5\n1 2 3 4\n",                   // the input ends early
      "3\n1 2 3 4 0.5\n\x1a\n1 2 3 4 0.5\n",         // the end-of-file line
      "2\n1 2 3 4 0.5\n1 2 3 4 1e39\n",              // beyond a float
      "2\n1 2 3 4 0.5\nT 2 3 4 .F.\n",
      "2\n 1 2 3 4 0.5)\n1 2 3 4 0.5\n",
      "2\n1 2 3 4 0.5\n1 2 3 4 0.5\r\r\n",
      "1\n1 2 '3' 4 0.5\n",
      "0\n1 2 3 4 0.5\n",
      "2\n1,2,3,4,0.5,\n,1,2,3,4\n",
      "2\n+1 -2 +3. -.4 0.5\n1 2 3 4 5 \n",
      // A read that runs on through blank lines past the window's end.
      ("4\n1 2 3 4 0.5\n5 6 7 8 0.1\n9 1\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
       "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
       "2 3 0.5\n1 2 3 4 0.5\n2 3 4 5 0.5\n3 4 5 6 0.5\n"),
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    const std::string name = write_file("windows.zel", content);
    const read_result want = read_with(name, {true});
    for (const zel_read_settings& settings : small_windows) {
      SCOPED_TRACE(settings.window_bytes);
      expect_same_read(want, read_with(name, settings));
    }
  }
}

TEST_F(ZelReader, WindowsReadAMixedGridAsTheLineReader) {
  // Thousands of lines, plain ones among lines of every other kind, a line
  // longer than a window, and the first failure far into the file; with
  // the default windows too.
  static const char* const pieces[] = {
      "12.5 40 100 20 0.75\n",
      "1,2,,4,0.5\n",
      "3*1 0.5 0.25\n",
      "7 8\n 9 10 0.5\n",
      "\n",
      "  5 6 7 8 0.1  \r\n",
      "4 3 2 1 /\n",
      "0.000001 1e-3 1.25D2 -0 +0.5\n",
  };
  std::string long_line(300, ' ');
  long_line += "1 2 3 4 0.5\n";
  std::uint32_t state = 12345;
  auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    const int count = 3000;
    std::string content = std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i) {
      if (failing && i == 2700) {
        content += "1 2 3 4 x\n";
      } else if (i % 997 == 0) {
        content += long_line;
      } else {
        const std::uint32_t r = next() % 16;
        content += r < 8 ? pieces[r] : pieces[0];
      }
    }
    // Blank lines and reads that span lines use up more lines than grid
    // points: enough plain lines behind them for every count.
    for (int i = 0; i < count; ++i) content += pieces[0];
    const std::string name = write_file("mixed.zel", content);
    const read_result want = read_with(name, {true});
    EXPECT_EQ(failing, want.failure.failed);
    for (const zel_read_settings& settings : small_windows) {
      SCOPED_TRACE(settings.window_bytes);
      expect_same_read(want, read_with(name, settings));
    }
    expect_same_read(want, read_with(name, {}));
  }
}

}  // namespace
