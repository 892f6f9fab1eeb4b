// Linux only: fork, pipes, resource limits, FIFOs; a Windows build runs only the unit tests.
// The real program on ZEL files made to hurt it: a count that promises
// four gigabytes of points, lines of a gigabyte without a line end, millions
// of blank lines, NUL bytes, numbers of thousands of digits, repeat counts
// of billions. Each run must end in the report or the run the format
// rules give, with its memory and time bounded: RLIMIT_CPU ends a run that
// spins, RLIMIT_AS one that grows (where the sanitizers allow it), and the
// peak resident memory is checked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fault_support.h"
#include "process_runner.h"

namespace {

using namespace std::string_literals;

const std::string pause_notice =
    "Program paused. Type a command and press Enter to run it, or press Enter alone to "
    "continue.\n";

std::string bad_read(const std::string& number) {
  return " \r\n   Error in the subprogram read_zel_file\r\n \r\n"
         "   Invalid data at the line number" +
         std::string(10 - number.size(), ' ') + number + "\r\n   Execution terminated.\r\n";
}

std::string ngp_line(const std::string& ngp) {
  return " NGP = " + std::string(12 - ngp.size(), ' ') + ngp + "\r\n";
}

const std::string complete = " ----- complete -----\r\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a run must end with: the reader's report for a read, or a complete
// run that shows this NGP.
struct outcome {
  const char* bad_read_number;  // nullptr: the run completes
  const char* ngp;
};

// A gigabyte in the normal build; under the sanitizers, which multiply the
// time per byte, still enough to cross a hundred refills of the read buffer.
constexpr std::uint64_t giant = sanitized_build ? std::uint64_t{128} << 20 : std::uint64_t{1} << 30;

// Bounds for every run: a reader that keeps what it reads, or spins, must
// fail them by far.
constexpr int cpu_limit_seconds = sanitized_build ? 600 : 60;
constexpr std::int64_t address_space_limit = std::int64_t{256} << 20;
constexpr long peak_limit_kb = 64 << 10;

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override { remove_tree(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs the program on the file grid.zel, which the case has made, with
  // a threshold reply only where the run reaches the prompt.
  measured_run run(const outcome& expected, bool limit_address_space = true) {
    run_options o;
    o.directory = dir_;
    o.stdin_bytes = expected.bad_read_number != nullptr ? "grid.zel\nd.ngdbin\ni.ngibin\n\n"
                                                        : "grid.zel\nd.ngdbin\ni.ngibin\n0.5\n\n";
    if (limit_address_space && !sanitized_build) o.address_space_limit = address_space_limit;
    return run_measured(o, cpu_limit_seconds);
  }

  void check(const measured_run& m, const outcome& expected) {
    const run_result& r = m.result;
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status << "\n" << r.err;
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    if (expected.bad_read_number != nullptr) {
      EXPECT_TRUE(ends_with(r.out, bad_read(expected.bad_read_number) + pause_notice))
          << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
    } else {
      EXPECT_TRUE(contains(r.out, ngp_line(expected.ngp))) << r.out;
      EXPECT_TRUE(contains(r.out, complete + pause_notice)) << r.out;
    }
    if (!sanitized_build) {
      EXPECT_LT(m.peak_kb, peak_limit_kb);
    }
  }

  std::string dir_;
};

// The largest count the reader accepts asks for 4294967264 bytes of points.
// The array is only address space until points are stored, so two lines
// cost two points' worth of memory before the third read fails.
TEST_F(Hostile, LargestCountWithTwoLinesCostsOnlyWhatIsRead) {
  write_file_bytes(path("grid.zel"), "76695844\n10 20 30 40 0.5\n50 60 70 80 0.25\n");
  const outcome expected{"4", nullptr};
  // No RLIMIT_AS: the array's address space is the point of the case.
  ASSERT_NO_FATAL_FAILURE(check(run(expected, false), expected));
}

// One line of a gigabyte without a line end, streamed through a FIFO so that
// it is never stored: where the reader must take it all (a value, blanks,
// commas) and where it must pass over it unread (the rest of a line).
TEST_F(Hostile, LinesOfAGigabyteWithoutALineEnd) {
  static const struct {
    const char* name;
    const char* prefix;
    char fill;
    const char* suffix;
    outcome expected;
  } cases[] = {
      {"count of endless digits", "", '7', "", {"1", nullptr}},
      {"blanks before the count", "", ' ', "0", {nullptr, "0"}},
      {"a ratio of endless digits", "1\n10 20 30 40 0.", '5', "", {nullptr, "1"}},
      {"the rest of a point line", "1\n10 20 30 40 0.5 ", 'x', "", {nullptr, "1"}},
      // Five commas serve the five fields as null values; the rest is passed over.
      {"a point line of commas", "2\n10 20 30 40 0.5\n", ',', "", {nullptr, "2"}},
      {"blanks where a point should be", "2\n10 20 30 40 0.5\n", ' ', "", {"3", nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fifo_feeder grid(path("grid.zel"), c.prefix, c.fill, giant, c.suffix);
    const measured_run m = run(c.expected);
    ASSERT_NO_FATAL_FAILURE(check(m, c.expected));
    // Every case reads to the end of the stream, the unread rest of a line
    // included.
    EXPECT_EQ(giant, grid.fill_written()) << "the reader stopped early";
  }
}

// Sparse files of gigabytes of NUL bytes: the first NUL is an invalid value,
// so the reader stops there instead of reading on.
TEST_F(Hostile, GigabytesOfNulBytes) {
  static const struct {
    const char* head;
    outcome expected;
  } cases[] = {
      {"", {"1", nullptr}},
      {"1\n", {"2", nullptr}},
      {"2\n10 20 30 40 0.5\n10 20", {"3", nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    write_file_bytes(path("grid.zel"), c.head);
    ASSERT_EQ(0, truncate(path("grid.zel").c_str(), std::int64_t{4} << 30));
    ASSERT_NO_FATAL_FAILURE(check(run(c.expected), c.expected));
  }
}

// Files of ordinary size whose lines are not.
TEST_F(Hostile, PathologicalLines) {
  const std::string point = "10 20 30 40 0.5\n";
  const std::string digits(5000, '0');
  // More than one read buffer of points, the last without a line end, and
  // fewer than the count: the read after it must meet the end of the file.
  std::string short_of_count = "100000\n";
  for (int k = 0; k < 90000; ++k) short_of_count += point;
  short_of_count.pop_back();

  const struct {
    const char* name;
    std::string content;
    outcome expected;
  } cases[] = {
      {"millions of blank lines",
       std::string(3'000'000, '\n') + "2\n" +
           [] {
             std::string s;
             for (int k = 0; k < 1'000'000; ++k) s += "\r\n \t\n";
             return s;
           }() +
           point + point,
       {nullptr, "2"}},
      {"a line of 0x1A before the last point", "2\n" + point + "\x1A\n" + point, {"3", nullptr}},
      {"a NUL inside a point line", "1\n10 20\0 30 40 0.5\n"s, {"2", nullptr}},
      {"thousands of digits",
       digits + "2\n10." + digits + "1 20 30 40 0.5\n" + point,
       {nullptr, "2"}},
      {"a value of thousands of digits too large",
       "1\n1" + digits + " 20 30 40 0.5\n",
       {"2", nullptr}},
      {"repeat counts of billions",
       "2000000000*2\n2000000000*45\n2147483647*0.5\n",
       {nullptr, "2"}},
      {"a repeat count beyond 32 bits", "1\n2147483648*1\n", {"2", nullptr}},
      {"points short of the count, no line end", short_of_count, {"90002", nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes(path("grid.zel"), c.content);
    remove(path("d.ngdbin").c_str());
    remove(path("i.ngibin").c_str());
    ASSERT_NO_FATAL_FAILURE(check(run(c.expected), c.expected));
  }
}

}  // namespace
