// Tasks handed out one at a time from a shared counter: pieces of unequal
// cost then keep every thread busy until the last is taken.

#include "search/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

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
  // The calling thread is one of them.
  const std::size_t helpers =
      count == 0 ? 0 : std::min<std::size_t>(std::max(1u, threads), count) - 1;
  std::vector<std::thread> started;
  try {
    started.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) started.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads, or none but this one: the work is the same.
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& t : started) t.join();
  if (failure) std::rethrow_exception(failure);
}
