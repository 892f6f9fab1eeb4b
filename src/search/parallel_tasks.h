// Independent pieces of one job, spread over several threads: the building
// of the search's index, which would otherwise keep every core but one
// waiting before the first grid point is searched.

#ifndef ZEL_SEARCH_PARALLEL_TASKS_H
#define ZEL_SEARCH_PARALLEL_TASKS_H

#include <cstddef>
#include <functional>
#include <memory>

// Runs task(k) once for every k below count, on at most threads threads,
// the calling one among them, in no particular order; returns when all are
// done. When threads cannot be started, fewer do the work. The first
// exception a task throws (memory running out) is thrown here once every
// thread has stopped; tasks not yet begun are then left out.
void run_tasks(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& task);

// An allocator whose elements start without a value, as plain new gives
// them: a large table that the tasks fill is then touched first by them,
// each on its own core, instead of being cleared by one thread before.
template <typename T>
struct unfilled_allocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = unfilled_allocator<U>;
  };
  unfilled_allocator() = default;
  template <typename U>
  unfilled_allocator(const unfilled_allocator<U>&) {}
  template <typename U>
  void construct(U* at) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

#endif  // ZEL_SEARCH_PARALLEL_TASKS_H
