// Threads that one piece of work starts and waits for, and the one rule for
// when the system gives no more: the parts meant for them are done by the
// thread that asked, so that work is never lost, only slower. The reader,
// the building of the search's index and the search's workers all start
// their threads here.

#ifndef ZEL_MODEL_THREAD_GROUP_H
#define ZEL_MODEL_THREAD_GROUP_H

#include <new>
#include <system_error>
#include <thread>
#include <vector>

class thread_group {
 public:
  thread_group() = default;
  thread_group(const thread_group&) = delete;
  thread_group& operator=(const thread_group&) = delete;
  // However the owner leaves, an exception included, no thread outlives
  // what it works on.
  ~thread_group() { join(); }

  // Starts work(part) on a thread of its own for part = first .. last-1,
  // for as many as the system gives threads; returns the first part that
  // got none (last when all did). The caller decides what becomes of those.
  template <typename Work>
  unsigned start(unsigned first, unsigned last, const Work& work) {
    unsigned part = first;
    try {
      threads_.reserve(threads_.size() + (last - first));
      for (; part < last; ++part) threads_.emplace_back(work, part);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return part;
  }

  // As start, and the parts that got no thread are done here before it
  // returns.
  template <typename Work>
  void start_or_run(unsigned first, unsigned last, const Work& work) {
    for (unsigned part = start(first, last, work); part < last; ++part) work(part);
  }

  // Waits for every thread started so far.
  void join() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  bool empty() const { return threads_.empty(); }

 private:
  std::vector<std::thread> threads_;
};

// Runs work(part) for part = 0 .. parts-1, part 0 on this thread, and
// returns once every part is done.
template <typename Work>
void run_parts(unsigned parts, const Work& work) {
  thread_group group;
  group.start_or_run(1, parts, work);
  work(0);
}

#endif  // ZEL_MODEL_THREAD_GROUP_H
