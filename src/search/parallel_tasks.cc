// Tasks handed out one at a time from a shared counter: pieces of unequal
// cost then keep every thread busy until the last is taken.

#include "search/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "model/thread_group.h"

void run_tasks(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  std::exception_ptr failure;
  auto work = [&] {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) return;
      try {
        task(k);
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  };
  // The calling thread is one of them; with fewer threads than asked, or
  // none but this one, the shared counter hands the same tasks to fewer.
  const auto helpers = static_cast<unsigned>(
      count == 0 ? 0 : std::min<std::size_t>(std::max(1u, threads), count) - 1);
  thread_group started;
  started.start(0, helpers, [&work](unsigned) { work(); });
  work();
  started.join();
  if (failure) std::rethrow_exception(failure);
}
