// The process's standard streams, commands, signals and end on POSIX systems.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

namespace {

volatile sig_atomic_t interrupt_signal = 0;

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

void run_command(const char* command_line) {
  // The outcome of the user's own command is theirs to read on the screen.
  int ignored = std::system(command_line);
  (void)ignored;
}

int pending_interrupt() { return interrupt_signal; }

void end_by_signal(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  // Not reached for SIGINT and SIGTERM; the usual status otherwise.
  _exit(128 + signal_number);
}

void exit_process(int status) { _exit(status); }

}  // namespace platform
