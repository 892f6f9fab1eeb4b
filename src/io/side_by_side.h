// Writing two result files side by side: while a side_by_side_writing is
// open, the pieces of the second file go to the system from a thread of
// its own, in step with the first file's pieces. File systems such as tmpfs
// serialise the writes to one file but take writes to two files at once, so
// that the search's output, where the writing is its slowest stage, goes
// out in about half the time.

#ifndef ZEL_IO_SIDE_BY_SIDE_H
#define ZEL_IO_SIDE_BY_SIDE_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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

// A change that threads wait for: a counter that one thread sets and
// another waits on, with a condition to sleep on once a short spin has not
// seen it. (Written out rather than with std::atomic's wait, which one
// standard library here implements with wake-ups that can be missed.)
struct step_signal {
  std::mutex lock;
  std::condition_variable changed;
  std::atomic<unsigned> sleepers{0};
};

// Waits until counter no longer holds value: a short spin first, as the
// other side of a step is usually a write away, then a sleep on signal.
template <typename Counter, typename Value>
void wait_while_equal(step_signal& signal, const Counter& counter, Value value);

// Stores value in counter and wakes whoever waits on signal for it.
template <typename Counter, typename Value>
void store_and_wake(step_signal& signal, Counter& counter, Value value);

// ---- implementation -----------------------------------------------------------

inline void relax_cpu() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <typename Counter, typename Value>
void wait_while_equal(step_signal& signal, const Counter& counter, Value value) {
  // About 50 microseconds of pauses: longer than one piece takes to write.
  constexpr int spins = 2000;
  for (int k = 0; k < spins; ++k) {
    if (counter.load(std::memory_order_acquire) != value) return;
    relax_cpu();
  }
  // The sleeper is counted before the counter is read again, and the waker
  // reads the count after its store, both in one total order: either the
  // waker sees the sleeper, or the sleeper sees the new value.
  signal.sleepers.fetch_add(1);
  {
    std::unique_lock<std::mutex> hold(signal.lock);
    signal.changed.wait(hold, [&] { return counter.load() != value; });
  }
  signal.sleepers.fetch_sub(1);
}

template <typename Counter, typename Value>
void store_and_wake(step_signal& signal, Counter& counter, Value value) {
  counter.store(value);
  if (signal.sleepers.load() == 0) return;
  // Taken and let go, so that a sleeper between its test and its sleep
  // has gone to sleep before the wake-up.
  { std::lock_guard<std::mutex> hold(signal.lock); }
  signal.changed.notify_all();
}

#endif  // ZEL_IO_SIDE_BY_SIDE_H
