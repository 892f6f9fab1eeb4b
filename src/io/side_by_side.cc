// Writing two result files side by side: the lent thread.

#include "io/side_by_side.h"

#include <atomic>
#include <exception>
#include <new>

#include "model/thread_group.h"

// The state passes idle, posted, done and back to idle, set in turn by run_side_by_side and serve;
// stopping is stored only by the destructor and ends serve.
struct side_thread {
  enum : unsigned { idle, posted, done, stopping };
  std::atomic<unsigned> state{idle};
  step_signal signal;
  const std::function<void()>* job = nullptr;
  std::exception_ptr failure;  // what the job threw, for the caller to rethrow
  thread_group thread;
};

namespace {

// The thread lent now, if any.
side_thread* lent = nullptr;

// Sleeps while the state is idle or done, runs the posted job, keeps anything it throws in
// failure, then stores done and wakes the caller.
void serve(side_thread& s) {
  for (;;) {
    unsigned now = s.state.load(std::memory_order_acquire);
    while (now == side_thread::idle || now == side_thread::done) {
      wait_while_equal(s.signal, s.state, now);
      now = s.state.load(std::memory_order_acquire);
    }
    if (now == side_thread::stopping) return;
    try {
      (*s.job)();
    } catch (...) {
      s.failure = std::current_exception();
    }
    store_and_wake(s.signal, s.state, static_cast<unsigned>(side_thread::done));
  }
}

}  // namespace

side_by_side_writing::side_by_side_writing() {
  try {
    auto made = std::make_unique<side_thread>();
    side_thread& s = *made;
    // When start returns 0, thread_ stays empty, so lend does nothing and run_side_by_side returns
    // false.
    if (made->thread.start(0, 1, [&s](unsigned) { serve(s); }) == 0) return;
    thread_ = std::move(made);
  } catch (const std::bad_alloc&) {
    // Written in turn instead.
  }
}

void side_by_side_writing::lend(bool yes) {
  if (!thread_) return;
  if (yes) {
    // lent is one global pointer, so lending a second instance's thread replaces the first.
    lent = thread_.get();
  } else if (lent == thread_.get()) {
    // Only its own thread is taken back; one lent by another instance stays lent.
    lent = nullptr;
  }
}

side_by_side_writing::~side_by_side_writing() {
  if (!thread_) return;
  // Taken back first, so that no later run_side_by_side posts a job to the stopping thread.
  lend(false);
  store_and_wake(thread_->signal, thread_->state, static_cast<unsigned>(side_thread::stopping));
  thread_->thread.join();
}

bool run_side_by_side(const std::function<void()>& here, const std::function<void()>& there) {
  if (lent == nullptr) return false;
  side_thread& s = *lent;
  s.job = &there;
  // Cleared so that an exception from an earlier job is not rethrown for this one.
  s.failure = nullptr;
  store_and_wake(s.signal, s.state, static_cast<unsigned>(side_thread::posted));
  std::exception_ptr own;
  try {
    here();
  } catch (...) {
    own = std::current_exception();
  }
  // The job reads the caller's memory: nothing returns before it is done.
  for (unsigned now = s.state.load(std::memory_order_acquire); now != side_thread::done;
       now = s.state.load(std::memory_order_acquire)) {
    wait_while_equal(s.signal, s.state, now);
  }
  s.state.store(side_thread::idle, std::memory_order_release);
  // When both sides threw, only this thread's exception comes out; the job's is dropped.
  if (own) std::rethrow_exception(own);
  if (s.failure) std::rethrow_exception(s.failure);
  return true;
}
