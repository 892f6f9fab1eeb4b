// Writing two result files side by side: while a side_by_side_writing is
// open, the pieces of the second file go to the system from a thread of
// its own, in step with the first file's pieces. File systems such as tmpfs
// serialise the writes to one file but take writes to two files at once, so
// that the search's output, where the writing is its slowest stage, goes
// out in about half the time.

#ifndef ZEL_IO_SIDE_BY_SIDE_H
#define ZEL_IO_SIDE_BY_SIDE_H

#include <functional>
#include <memory>

struct side_thread;

// A thread for the writing of result files, for as long as it lives, lent
// to it while lend(true) says so. When the system gives no thread, the
// files are written in turn as without it: slower, never different.
class side_by_side_writing {
 public:
  side_by_side_writing();
  // Lends the thread, or takes it back: where the writing is not the
  // slowest stage, a second writing thread only takes a core from the work
  // that is.
  void lend(bool lent);
  side_by_side_writing(const side_by_side_writing&) = delete;
  side_by_side_writing& operator=(const side_by_side_writing&) = delete;
  // However the owner leaves, an exception included, the thread is joined.
  ~side_by_side_writing();

 private:
  std::unique_ptr<side_thread> thread_;
};

// Runs there on the lent thread and here on this one, and returns once both
// are done. False, with neither run, when no thread is lent.
bool run_side_by_side(const std::function<void()>& here, const std::function<void()>& there);

// Waits until counter no longer holds value: a short spin first, as the
// other side of a step is usually a write away, then the system's wait.
// Whoever changes the counter calls counter.notify_all() afterwards.
template <typename Counter, typename Value>
void wait_while_equal(const Counter& counter, Value value);

// ---- implementation -----------------------------------------------------------

inline void relax_cpu() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <typename Counter, typename Value>
void wait_while_equal(const Counter& counter, Value value) {
  // About 50 microseconds of pauses: longer than one piece takes to write.
  constexpr int spins = 2000;
  for (int k = 0; k < spins; ++k) {
    if (counter.load(std::memory_order_acquire) != value) return;
    relax_cpu();
  }
  while (counter.load(std::memory_order_acquire) == value) {
    counter.wait(value, std::memory_order_acquire);
  }
}

#endif  // ZEL_IO_SIDE_BY_SIDE_H
