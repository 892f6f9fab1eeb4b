// The process's standard streams, commands, signals and end on POSIX systems.

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix_prompt.h"

namespace platform {

namespace {

volatile sig_atomic_t interrupt_signal = 0;

// Bytes of standard input read ahead by a file prompt's line and not yet
// taken: the next read of standard input takes them first, so that a prompt
// that reads in blocks never takes away what later readers are owed.
std::string stdin_ahead;

extern "C" void note_interrupt(int signal_number) {
  if (interrupt_signal != 0) {
    // A second interrupt while the first is being honoured: the user insists.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  interrupt_signal = signal_number;
}

os_error write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error{errno};
    }
    if (n == 0) return os_error{EIO};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

void start_process() {
  // A write to a closed pipe must fail with EPIPE so that the program can
  // report it, rather than be killed before it can say anything.
  signal(SIGPIPE, SIG_IGN);
}

// What SIGINT and SIGTERM did before the search.
static struct sigaction before_search[2];
constexpr int caught_signals[2] = {SIGINT, SIGTERM};

void catch_interrupts() {
  struct sigaction action = {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int k = 0; k < 2; ++k) {
    sigaction(caught_signals[k], nullptr, &before_search[k]);
    // A signal the parent told us to ignore (nohup) stays ignored.
    if (before_search[k].sa_handler != SIG_IGN) sigaction(caught_signals[k], &action, nullptr);
  }
}

void restore_interrupts() {
  for (int k = 0; k < 2; ++k) sigaction(caught_signals[k], &before_search[k], nullptr);
}

os_error write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

os_error write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

os_error read_stdin(char* buffer, std::size_t capacity, std::size_t* got) {
  if (!stdin_ahead.empty()) {
    const std::size_t n = std::min(capacity, stdin_ahead.size());
    std::copy_n(stdin_ahead.data(), n, buffer);
    stdin_ahead.erase(0, n);
    *got = n;
    return {};
  }
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno == EINTR) continue;
    *got = 0;
    return os_error{errno};
  }
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool read_stdin_line(std::string* line, std::size_t keep) {
  line->clear();
  char block[4096];
  bool any = false;
  for (;;) {
    std::size_t got = 0;
    if (read_stdin(block, sizeof block, &got).failed() || got == 0) break;
    any = true;
    const void* lf = std::memchr(block, '\n', got);
    const std::size_t n =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - block) : got;
    if (line->size() < keep) line->append(block, std::min(n, keep - line->size()));
    if (lf != nullptr) {
      stdin_ahead.insert(0, block + n + 1, got - n - 1);
      break;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

void run_command(const char* command_line) {
  // The outcome of the user's own command is theirs to read on the screen.
  int ignored = std::system(command_line);
  (void)ignored;
}

bool interrupt_pending() { return interrupt_signal != 0; }

void end_as_interrupted() {
  // The signal that was caught, with its default action, so that the
  // parent sees the status of that signal.
  const int signal_number = interrupt_signal != 0 ? interrupt_signal : SIGINT;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  _exit(128 + signal_number);
}

void exit_process(int status) { _exit(status); }

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace platform
