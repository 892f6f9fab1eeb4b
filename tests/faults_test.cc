// Linux only: fork, pipes, resource limits, FIFOs, /proc; a Windows build runs only the unit tests.
// The real program when the system fails it: memory refused, standard
// output gone, a ZEL file that cannot be read, another program's files,
// interrupts. Every end must be one of the program's own, and whatever it
// leaves in the result files must be whole records, the same in both files.
// (Result files that can no longer grow are result_file_process_test's.)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fault_support.h"
#include "process_folder.h"
#include "process_runner.h"

namespace {

const std::string pause_notice =
    "Program paused. Type a command and press Enter to run it, or press Enter alone to "
    "continue.\n";
const std::string search_line =
    " ***** searching for nearest points for each grid point... *****\r\n";

// The fatal error report as the console shows it.
std::string report(const std::string& subprogram, const std::string& message) {
  return " \r\n   Error in the subprogram " + subprogram + "\r\n \r\n   " + message +
         "\r\n   Execution terminated.\r\n";
}

const std::string array_refused = report("read_zel_file", "Memory allocation error");
const std::string list_start_refused = report("main", "Memory allocation error for ent");
const std::string list_growth_refused = report("main", "Memory allocation error for new");

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A search that a test holds where it wants it, whatever the speed of the
// machine: standard output is a pipe of a page or so, and the runner reads
// nothing more from it once the mark has come until the test has done what
// it does there. From the read that brought the mark on, the program writes
// at most two pipes' worth of progress lines before it waits in a full
// pipe, so a grid with more groups than those lines stand for is still
// being searched then. The threshold keeps the files small.
constexpr int held_pipe_bytes = 4096;
constexpr int progress_line_bytes = 23;  // "      1000 /    359000\r", every 1000 groups
const char* const held_grid_threshold = "0.15";

int held_grid_points() {
  return 1000 * (2 * pipe_capacity(held_pipe_bytes) / progress_line_bytes + 3);
}

// The progress line after the first 1000 groups, which are then in the files.
std::string first_progress_line(int points) {
  char line[32];
  std::snprintf(line, sizeof line, "%10d /%10d\r", 1000, points);
  return line;
}

class Faults : public ProcessFolder {
 protected:
  void SetUp() override {
    ProcessFolder::SetUp();
    // The tests feed FIFOs whose reader may go away.
    signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    // A test may have taken the folder's rights away.
    chmod(dir_.c_str(), 0700);
    ProcessFolder::TearDown();
  }

  // The replies of a run: the three files, the threshold when the run gets
  // that far, and Enter for the pause.
  static std::string script(const std::string& zel, const std::string& threshold = "",
                            const std::string& distances = "d.ngdbin",
                            const std::string& indices = "i.ngibin") {
    std::string s = zel + "\n" + distances + "\n" + indices + "\n";
    if (!threshold.empty()) s += threshold + "\n";
    return s + "\n";
  }

  run_options options(const std::string& input) const {
    run_options o;
    o.stdin_bytes = input;
    o.directory = dir_;
    return o;
  }

  // A run on a held grid, held once its standard output shows mark.
  run_options held(const std::string& input, const std::string& mark) const {
    run_options o = options(input);
    o.stdout_pipe_bytes = held_pipe_bytes;
    o.output_mark = mark;
    return o;
  }

  result_walk results() const {
    return walk_results(read_file_bytes(path("d.ngdbin")), read_file_bytes(path("i.ngibin")));
  }

  // The smallest address-space limit, to 64 KiB, under which the program
  // starts and ends at a cancelled first dialog. Below it the loader or the
  // console's own first buffers fail, which tells nothing about a run.
  std::int64_t smallest_working_limit() const {
    auto works = [this](std::int64_t limit) {
      run_options o = options("");
      o.address_space_limit = limit;
      const run_result r = run_program(o);
      return r.exited && r.status == 0 &&
             ends_with(r.out, " No zel file specified --- Execution terminated.\r\n");
    };
    std::int64_t low = 1 << 20, high = std::int64_t{512} << 20;
    EXPECT_TRUE(works(high)) << "the program does not start under " << high << " bytes";
    while (high - low > (64 << 10)) {
      const std::int64_t middle = (low + high) / 2;
      (works(middle) ? high : low) = middle;
    }
    return high;
  }
};

// ---- Memory refused -----------------------------------------------------------

TEST_F(Faults, RefusedPointArrayIsReported) {
  if (sanitized_build) GTEST_SKIP() << "RLIMIT_AS leaves no room for the sanitizers' shadow";
  static const struct {
    const char* count;
    std::int64_t limit;
  } cases[] = {
      {"76695844", std::int64_t{1} << 30},  // the largest count: 4294967264 bytes
      {"20000000", std::int64_t{512} << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    write_file_bytes(path("grid.zel"), std::string(c.count) + "\n10 20 30 40 0.5\n");
    run_options o = options(script("grid.zel"));
    o.address_space_limit = c.limit;
    const run_result r = run_program(o);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status << "\n" << r.err;
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(ends_with(r.out, array_refused + pause_notice)) << r.out;
    EXPECT_FALSE(file_exists(path("d.ngdbin")));
    EXPECT_FALSE(file_exists(path("i.ngibin")));
  }
}

// Every allocation of the run up to the search, refused in turn by a
// rising address-space limit: the reader's buffer, then the point array,
// then nothing until the bad fourth read. Each limit must end in one of the
// reader's own reports, never in a crash or an unexplained abort.
TEST_F(Faults, AnyAddressSpaceLimitBeforeTheSearchEndsInAReport) {
  if (sanitized_build) GTEST_SKIP() << "RLIMIT_AS leaves no room for the sanitizers' shadow";
  // 200000 points: an array of 11.2 MB, so that the sweep passes through it.
  write_file_bytes(path("grid.zel"), "200000\n10 20 30 40 0.5\n10 20 30 40 0.5\nx\n");
  const std::string bad_read = report("read_zel_file", "Invalid data at the line number         4");
  const std::int64_t start = smallest_working_limit();
  int refused = 0;
  bool last_reached_the_bad_read = false;
  for (std::int64_t limit = start; limit <= start + (16 << 20); limit += 256 << 10) {
    SCOPED_TRACE("address space limit " + std::to_string(limit));
    run_options o = options(script("grid.zel"));
    o.address_space_limit = limit;
    const run_result r = run_program(o);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status << "\n" << r.err;
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_EQ("", r.err);
    last_reached_the_bad_read = ends_with(r.out, bad_read + pause_notice);
    if (ends_with(r.out, array_refused + pause_notice)) {
      ++refused;
    } else {
      ASSERT_TRUE(last_reached_the_bad_read) << r.out;
    }
  }
  EXPECT_GT(refused, 0) << "no limit refused the reader's memory";
  EXPECT_TRUE(last_reached_the_bad_read);
}

// The same sweep over a run with a search, in steps of 1 MiB: the worker
// threads, the search's tables and the neighbour lists are refused in turn.
// Every end must be a complete run or one of the three memory reports,
// after the pause, with both files ending after the same last whole group.
TEST_F(Faults, AnyAddressSpaceLimitDuringTheSearchEndsCleanly) {
  if (sanitized_build) GTEST_SKIP() << "RLIMIT_AS leaves no room for the sanitizers' shadow";
  constexpr int points = 1500;
  write_file_bytes(path("grid.zel"), random_grid(points, 11));
  const std::int64_t start = smallest_working_limit();
  int search_refused = 0;
  bool last_complete = false;
  for (std::int64_t limit = start; limit <= start + (96 << 20); limit += 1 << 20) {
    SCOPED_TRACE("address space limit " + std::to_string(limit));
    remove(path("d.ngdbin").c_str());
    remove(path("i.ngibin").c_str());
    run_options o = options(script("grid.zel", "2"));
    o.address_space_limit = limit;
    const run_result r = run_program(o);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status << "\n" << r.err;
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_TRUE(ends_with(r.out, pause_notice)) << r.out;
    last_complete = contains(r.out, " ----- complete -----\r\n");
    if (contains(r.out, array_refused)) {
      // The threshold reply then reaches the pause, which runs it as a command.
      EXPECT_FALSE(file_exists(path("d.ngdbin")));
      continue;
    }
    ASSERT_EQ("", r.err);
    const result_walk w = results();
    ASSERT_EQ("", w.fault);
    EXPECT_TRUE(w.ends_after_group) << w.records << " records";
    if (last_complete) {
      EXPECT_EQ(points, w.groups);
      continue;
    }
    // The report starts on a line of its own, below any progress line.
    ASSERT_TRUE(contains(r.out, "\n" + list_start_refused) ||
                contains(r.out, "\n" + list_growth_refused))
        << r.out;
    ++search_refused;
    if (contains(r.out, "      1000 /      1500\r")) {
      EXPECT_GE(w.groups, 1000);
    }
  }
  EXPECT_GT(search_refused, 0) << "no limit refused the search's memory";
  EXPECT_TRUE(last_complete);
}

// ---- Standard output gone ----------------------------------------------------------

TEST_F(Faults, StandardOutputOnAFullDeviceEndsWith38BeforeAnythingElse) {
  write_file_bytes(path("grid.zel"), "1\n10 20 30 40 0.5\n");
  run_options o = options(script("grid.zel", "0.5"));
  o.stdout_path = "/dev/full";
  const run_result r = run_program(o);
  ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(38, r.status);
  // The first line of the banner is refused; nothing is read or created.
  EXPECT_EQ(
      "No space left on device\n"
      "zel_analyzer: severe (38): error during write, unit -1, file CONOUT$\n",
      r.err);
  EXPECT_FALSE(file_exists(path("d.ngdbin")));
  EXPECT_FALSE(file_exists(path("i.ngibin")));
}

// The reader of standard output goes away once the search has begun: the
// next progress line is refused. Each progress line follows the hand-over of
// every record before it, so the files end after a multiple of 1000 groups.
TEST_F(Faults, StandardOutputClosedDuringTheSearchKeepsWholeGroups) {
  const int points = held_grid_points();
  write_file_bytes(path("grid.zel"), random_grid(points, 3));
  run_options o = held(script("grid.zel", held_grid_threshold), search_line);
  o.close_stdout_at_mark = true;
  const run_result r = run_program(o);
  ASSERT_TRUE(contains(r.out, search_line)) << r.out;
  ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(38, r.status);
  EXPECT_EQ("Broken pipe\nzel_analyzer: severe (38): error during write, unit 6, file CONOUT$\n",
            r.err);
  const result_walk w = results();
  ASSERT_EQ("", w.fault);
  EXPECT_TRUE(w.ends_after_group) << w.records << " records";
  EXPECT_EQ(0, w.groups % 1000) << w.groups;
  EXPECT_GE(w.groups, 1000);
  EXPECT_LT(w.groups, points);
}

// ---- A ZEL file that cannot be read ------------------------------------------------

// The file checks only ask whether an entry of the name exists; the reader
// then has to open and read what the entry leads to.
TEST_F(Faults, ZelEntryThatCannotBeRead) {
  static const struct {
    const char* name;
    const char* target;  // the link's target; nullptr: the name is used as it stands
    const char* message;
  } cases[] = {
      {"dangling.zel", "gone.zel", "ZEL file not found"},  // as if deleted after the checks
      {"loop.zel", "loop.zel", "ZEL file not found"},      // a link to itself
      // Opens, but every read fails (EIO at address 0 of the memory image).
      {"/proc/self/mem", nullptr, "Invalid data at the line number         1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.target != nullptr) {
      ASSERT_EQ(0, symlink(c.target, path(c.name).c_str()));
    }
    const run_result r = run_program(options(script(c.name)));
    ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(ends_with(r.out, report("read_zel_file", c.message) + pause_notice)) << r.out;
    EXPECT_FALSE(file_exists(path("d.ngdbin")));
  }
}

TEST_F(Faults, ZelFileWithoutReadPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  write_file_bytes(path("grid.zel"), "1\n10 20 30 40 0.5\n");
  ASSERT_EQ(0, chmod(path("grid.zel").c_str(), 0));
  const run_result r = run_program(options(script("grid.zel")));
  ASSERT_TRUE(r.exited) << "killed by signal " << r.status;
  EXPECT_EQ(0, r.status);
  EXPECT_TRUE(ends_with(r.out, report("read_zel_file", "ZEL file not found") + pause_notice))
      << r.out;
}

// ---- Another program's files -----------------------------------------------------------

// A second instance picks a result file that a running one is writing: the
// file checks stop it before it creates anything, and the running instance
// completes with its files whole.
TEST_F(Faults, SecondInstanceIsStoppedByTheFileChecks) {
  const int points = held_grid_points();
  write_file_bytes(path("grid.zel"), random_grid(points, 4));
  static const struct {
    const char* distances;
    const char* indices;
    const char* lines;
    bool pause;
  } cases[] = {
      {"d.ngdbin", "other.ngibin",
       "   File DIR/d.ngdbin\r\n     already exist.\r\n  Execution aborted.\r\n", true},
      {"other.ngdbin", "i.ngibin",
       "   File DIR/i.ngibin\r\n     already exist.\r\n  Execution aborted.\r\n", false},
  };
  // The second instances run while the first is held in its search.
  run_options o = held(script("grid.zel", held_grid_threshold), first_progress_line(points));
  int seconds_run = 0;
  o.at_mark = [&](pid_t) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.distances);
      const run_result second =
          run_program(options(script("grid.zel", "", c.distances, c.indices)));
      ++seconds_run;
      ASSERT_TRUE(second.exited);
      EXPECT_EQ(0, second.status);
      std::string lines = " \r\n" + std::string(c.lines);
      lines.replace(lines.find("DIR"), 3, dir_);
      EXPECT_TRUE(ends_with(second.out, c.pause ? lines + pause_notice : lines)) << second.out;
      EXPECT_FALSE(file_exists(path("other.ngdbin")));
      EXPECT_FALSE(file_exists(path("other.ngibin")));
    }
  };
  const run_result r = run_program(o);
  EXPECT_EQ(2, seconds_run);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(contains(r.out, " ----- complete -----\r\n"));
  const result_walk w = results();
  ASSERT_EQ("", w.fault);
  EXPECT_TRUE(w.ends_after_group);
  EXPECT_EQ(points, w.groups);
}

// A result file that another program creates after the checks passed (here
// while the run waits for its ZEL file, a FIFO): the run refuses to open it,
// ends with its report, and leaves that file as it was.
TEST_F(Faults, ResultFileCreatedAfterTheChecksIsLeftAlone) {
  static const struct {
    const char* created;
    const char* empty_left;  // the distance file, created before the index file failed
  } cases[] = {
      {"d.ngdbin", nullptr},
      {"i.ngibin", "d.ngdbin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.created);
    TearDown();
    SetUp();
    const std::string other = path(c.created);
    fifo_feeder zel(path("grid.zel"), "1\n10 20 30 40 0.5\n", ' ', 0, "",
                    [&] { write_file_bytes(other, "another program's data"); });
    const run_result r = run_program(options(script("grid.zel", "0.5")));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(ends_with(r.out, report("main", "cannot open result file") + pause_notice))
        << r.out;
    EXPECT_EQ("another program's data", read_file_bytes(other));
    if (c.empty_left != nullptr) {
      EXPECT_TRUE(file_exists(path(c.empty_left)));
      EXPECT_EQ("", read_file_bytes(path(c.empty_left)));
    } else {
      EXPECT_FALSE(file_exists(path("i.ngibin")));
    }
  }
}

// ---- Interrupts ------------------------------------------------------------------

// SIGINT or SIGTERM during the search, sent once the first 1000 groups are
// in the files: the program finishes the group at hand, hands over every
// record, and ends by that signal.
TEST_F(Faults, InterruptDuringTheSearchEndsAfterAWholeGroup) {
  const int points = held_grid_points();
  write_file_bytes(path("grid.zel"), random_grid(points, 6));
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    remove(path("d.ngdbin").c_str());
    remove(path("i.ngibin").c_str());
    run_options o = held(script("grid.zel", held_grid_threshold), first_progress_line(points));
    bool marked = false;
    off_t handed_over = 0;  // the distance file's size when the signal is sent
    o.at_mark = [&](pid_t program) {
      marked = true;
      struct stat before;
      ASSERT_EQ(0, stat(path("d.ngdbin").c_str(), &before));
      handed_over = before.st_size;
      ASSERT_EQ(0, kill(program, signal_number));
    };
    const run_result r = run_program(o);
    ASSERT_TRUE(marked) << "no progress line came\n" << r.out;

    EXPECT_FALSE(r.exited) << "exit status " << r.status;
    EXPECT_EQ(signal_number, r.status);
    EXPECT_FALSE(contains(r.out, "complete"));
    EXPECT_FALSE(contains(r.out, "Error"));
    const result_walk w = results();
    ASSERT_EQ("", w.fault);
    EXPECT_TRUE(w.ends_after_group) << w.records << " records";
    EXPECT_GE(w.groups, 1000);
    EXPECT_GE(4 * w.records, static_cast<std::size_t>(handed_over)) << "records were lost";
    EXPECT_LT(w.groups, points);
    // One line says where the run stopped and what the files hold.
    const std::string last = std::to_string(w.groups);
    EXPECT_EQ("zel_analyzer: interrupted after grid point " + last + " of " +
                  std::to_string(points) +
                  "; both result files hold the complete groups of grid points 1 to " + last + "\n",
              r.err);
  }
}

}  // namespace
