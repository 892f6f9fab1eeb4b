// What the fault and hostile-input tests share: whether the build carries
// sanitizers, grids of random stress states, a reader of the two result
// files that checks everything they promise, runs measured for memory and
// time, and FIFOs fed by a thread.

#ifndef ZEL_TESTS_FAULT_SUPPORT_H
#define ZEL_TESTS_FAULT_SUPPORT_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process_runner.h"
#include "test_bytes.h"

// ---- Sanitized builds -------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define ZEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_TEST_ASAN 1
#endif
#endif

// The test and the program are built with the same flags. AddressSanitizer
// reserves terabytes of shadow address space, so a run under RLIMIT_AS
// cannot even start, and its memory and time are no measure of the
// program's own.
#ifdef ZEL_TEST_ASAN
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

// ---- Grids --------------------------------------------------------------------

// A ZEL file of n random stress states: the sigma-1 axis uniform over all
// directions, the sigma-3 axis uniform among those perpendicular to it, the
// ratio uniform in [0, 1]. The same n and seed give the same file.
inline std::string random_grid(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> gauss;
  std::uniform_real_distribution<double> ratio(0.0, 1.0);
  using v3 = std::array<double, 3>;
  auto unit = [](v3 v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return v3{v[0] / length, v[1] / length, v[2] / length};
  };
  // Trend and plunge in degrees of the axis along (east, north, up).
  auto trend_plunge = [](v3 v, double* trend, double* plunge) {
    if (v[2] > 0) v = v3{-v[0], -v[1], -v[2]};  // an axis: its downward end
    *trend = std::fmod(std::atan2(v[0], v[1]) * 180.0 / std::numbers::pi + 360.0, 360.0);
    *plunge = std::asin(std::clamp(-v[2], -1.0, 1.0)) * 180.0 / std::numbers::pi;
  };
  std::string text = std::to_string(n) + "\n";
  text.reserve(text.size() + 48 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const v3 s1 = unit({gauss(rng), gauss(rng), gauss(rng)});
    v3 u{gauss(rng), gauss(rng), gauss(rng)};
    const double dot = u[0] * s1[0] + u[1] * s1[1] + u[2] * s1[2];
    const v3 s3 = unit({u[0] - dot * s1[0], u[1] - dot * s1[1], u[2] - dot * s1[2]});
    double t1, p1, t3, p3;
    trend_plunge(s1, &t1, &p1);
    trend_plunge(s3, &t3, &p3);
    char line[96];
    std::snprintf(line, sizeof line, "%9.4f %8.4f %9.4f %8.4f %.4f\n", t1, p1, t3, p3, ratio(rng));
    text += line;
  }
  return text;
}

// ---- Result files -------------------------------------------------------------

// What a reader of the two result files finds.
struct result_walk {
  std::string fault;        // the first broken promise; empty when there is none
  std::size_t records = 0;  // whole records in each file
  float threshold = 0;
  std::int32_t ngp = 0;
  std::int64_t groups = 0;        // complete groups
  bool ends_after_group = false;  // the headers and whole groups, nothing else
};

// Walks both files from the start and checks what they promise a reader:
// the same length in whole records, the same headers and counts, every group
// with at most NGP - 1 neighbours, each an index in 1 .. NGP other than the
// group's own grid point, at a distance d with 0 <= d < t, distances never
// decreasing and equal ones in increasing index order, and the same record
// number for a neighbour's distance and its index. A file that ends inside
// a group is no fault: the walk stops there.
inline result_walk walk_results(const std::string& distances, const std::string& indices) {
  result_walk w;
  auto fail = [&w](const std::string& what) {
    if (w.fault.empty()) w.fault = what;
    return w;
  };
  if (distances.size() != indices.size()) {
    return fail("lengths differ: " + std::to_string(distances.size()) + " and " +
                std::to_string(indices.size()));
  }
  if (distances.size() % 4 != 0)
    return fail("a part of a record: " + std::to_string(distances.size()));
  w.records = distances.size() / 4;
  for (std::size_t r = 1; r <= std::min<std::size_t>(2, w.records); ++r) {
    if (record_at(distances, r) != record_at(indices, r))
      return fail("header " + std::to_string(r));
  }
  if (w.records < 2) return w;
  w.threshold = std::bit_cast<float>(record_at(distances, 1));
  w.ngp = static_cast<std::int32_t>(record_at(distances, 2));
  std::size_t r = 3;
  for (std::int64_t i = 1; i <= w.ngp && r <= w.records; ++i) {
    const std::string where = "group " + std::to_string(i);
    if (record_at(distances, r) != record_at(indices, r)) return fail(where + ": counts differ");
    const std::int64_t count = static_cast<std::int32_t>(record_at(indices, r));
    if (count < 0 || count > w.ngp - 1) return fail(where + ": count " + std::to_string(count));
    float last_distance = -1.0f;
    std::int64_t last_index = 0;
    for (std::int64_t k = 1; k <= count && r + static_cast<std::size_t>(k) <= w.records; ++k) {
      const std::size_t at = r + static_cast<std::size_t>(k);
      const float d = std::bit_cast<float>(record_at(distances, at));
      const std::int64_t j = static_cast<std::int32_t>(record_at(indices, at));
      if (j < 1 || j > w.ngp || j == i) return fail(where + ": index " + std::to_string(j));
      if (!(d >= 0.0f && d < w.threshold)) return fail(where + ": distance " + std::to_string(d));
      if (d < last_distance || (d == last_distance && j <= last_index)) {
        return fail(where + ": out of order at neighbour " + std::to_string(k));
      }
      last_distance = d;
      last_index = j;
    }
    if (r + static_cast<std::size_t>(count) > w.records) return w;  // cut inside the group
    r += static_cast<std::size_t>(count) + 1;
    w.groups = i;
  }
  w.ends_after_group = r == w.records + 1;
  return w;
}

// ---- Measured runs ------------------------------------------------------------

struct measured_run {
  run_result result;
  long peak_kb = 0;        // the program's peak resident memory
  double cpu_seconds = 0;  // its processor time, user and system
};

namespace fault_support_detail {

// False once the reader has closed its end (EPIPE; SIGPIPE is ignored).
inline bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

inline bool read_all(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

inline void send_text(int fd, const std::string& text) {
  const std::uint64_t size = text.size();
  write_all(fd, &size, sizeof size);
  write_all(fd, text.data(), text.size());
}

inline bool receive_text(int fd, std::string* text) {
  std::uint64_t size = 0;
  if (!read_all(fd, &size, sizeof size)) return false;
  text->resize(size);
  return read_all(fd, text->data(), size);
}

}  // namespace fault_support_detail

// Runs the program as run_program does, from a helper process of its own, so
// that the helper's view of its only child tells the program's peak memory
// and processor time. RLIMIT_CPU (cpu_limit_seconds, when positive) bounds
// the program: a run that would spin is ended by SIGXCPU instead of hanging.
inline measured_run run_measured(const run_options& options, int cpu_limit_seconds) {
  namespace d = fault_support_detail;
  measured_run m;
  int channel[2];
  if (pipe(channel) != 0) return m;
  const pid_t helper = fork();
  if (helper == 0) {
    close(channel[0]);
    if (cpu_limit_seconds > 0) {
      const rlim_t seconds = static_cast<rlim_t>(cpu_limit_seconds);
      rlimit limit{seconds, seconds + 5};
      setrlimit(RLIMIT_CPU, &limit);
    }
    const run_result r = run_program(options);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long numbers[5] = {r.exited ? 1L : 0L, static_cast<long>(r.status), usage.ru_maxrss,
                             usage.ru_utime.tv_sec * 1000000L + usage.ru_utime.tv_usec,
                             usage.ru_stime.tv_sec * 1000000L + usage.ru_stime.tv_usec};
    d::write_all(channel[1], numbers, sizeof numbers);
    d::send_text(channel[1], r.out);
    d::send_text(channel[1], r.err);
    _exit(0);
  }
  close(channel[1]);
  long numbers[5] = {};
  if (d::read_all(channel[0], numbers, sizeof numbers)) {
    m.result.exited = numbers[0] != 0;
    m.result.status = static_cast<int>(numbers[1]);
    m.peak_kb = numbers[2];
    m.cpu_seconds = static_cast<double>(numbers[3] + numbers[4]) / 1e6;
    d::receive_text(channel[0], &m.result.out);
    d::receive_text(channel[0], &m.result.err);
  }
  close(channel[0]);
  while (waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
  }
  return m;
}

// ---- FIFOs --------------------------------------------------------------------

// Feeds a FIFO from a thread: prefix, then fill_size bytes of fill, then
// suffix, once a reader has opened it (on_reader runs at that moment, before
// anything is written). Gives up when no reader comes within a minute or when
// the reader closes its end. The file checks see an entry of that name, and
// the program reads it by name like any ZEL file, so the test can hand it
// gigabytes without storing them anywhere.
class fifo_feeder {
 public:
  fifo_feeder(std::string path, std::string prefix, char fill, std::uint64_t fill_size,
              std::string suffix, std::function<void()> on_reader = {})
      : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    thread_ = std::thread([this, prefix = std::move(prefix), fill, fill_size,
                           suffix = std::move(suffix), on_reader = std::move(on_reader)] {
      const int fd = open_for_writer();
      if (fd < 0) return;
      if (on_reader) on_reader();
      bool open = send(fd, prefix.data(), prefix.size());
      const std::string block(std::size_t{1} << 20, fill);
      for (std::uint64_t left = fill_size; open && left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        open = send(fd, block.data(), n);
        left -= n;
        written_ += n;
      }
      if (open) send(fd, suffix.data(), suffix.size());
      close(fd);
    });
  }
  ~fifo_feeder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  fifo_feeder(const fifo_feeder&) = delete;
  fifo_feeder& operator=(const fifo_feeder&) = delete;

  // Fill bytes that reached the FIFO; final once the reader has gone.
  std::uint64_t fill_written() const { return written_; }

 private:
  int open_for_writer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      // Without a reader a non-blocking open fails with ENXIO: try again.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        fcntl(fd, F_SETFL, 0);
        return fd;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }

  static bool send(int fd, const char* data, std::size_t size) {
    return fault_support_detail::write_all(fd, data, size);
  }

  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> written_{0};
};

#endif  // ZEL_TESTS_FAULT_SUPPORT_H
