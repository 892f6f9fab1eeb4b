// In-memory standard streams, commands and process end for the unit tests.

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_fake.h"

namespace platform {

fake_process& fake() {
  static fake_process state;
  return state;
}

void reset_fake() { fake() = fake_process{}; }

void start_process() {}

void catch_interrupts() {}

void restore_interrupts() {}

os_error write_stdout(std::string_view bytes) {
  fake_process& f = fake();
  // EPIPE is a host code, so error_text gives the host's own text for it.
  if (f.stdout_write_count++ == f.fail_stdout_write) return os_error{EPIPE};
  f.stdout_bytes.append(bytes);
  f.stdout_writes.emplace_back(bytes);
  return {};
}

os_error write_stderr(std::string_view bytes) {
  fake().stderr_bytes.append(bytes);
  return {};
}

os_error read_stdin(char* buffer, std::size_t capacity, std::size_t* got) {
  fake_process& f = fake();
  std::size_t left = f.stdin_script.size() - f.stdin_position;
  if (left == 0 && f.stdin_error != 0) {
    *got = 0;
    return os_error{f.stdin_error};
  }
  // Deliver at most one line per read, as a terminal does, so that tests
  // see how the readers cope with input that arrives in pieces.
  std::size_t n = 0;
  while (n < left && n < capacity) {
    if (f.stdin_script[f.stdin_position + n++] == '\n') break;
  }
  std::memcpy(buffer, f.stdin_script.data() + f.stdin_position, n);
  f.stdin_position += n;
  *got = n;
  return {};
}

// The test decides through stdin_terminal whether input counts as a terminal.
bool stdin_is_terminal() { return fake().stdin_terminal; }

void run_command(const char* command_line) { fake().commands.emplace_back(command_line); }

int pending_interrupt() { return fake().interrupt; }

// Status is 128 plus the signal: SIGINT (2) gives 130.
void end_by_signal(int signal_number) { throw fake_exit{128 + signal_number}; }

void exit_process(int status) { throw fake_exit{status}; }

// Records each prompt, then takes the next script line as the edited line; false once the script
// is used up.
bool edit_terminal_line(std::string_view prompt, std::string_view initial, std::string* line) {
  fake_process& f = fake();
  f.terminal_prompts.emplace_back(prompt);
  std::size_t left = f.stdin_script.size() - f.stdin_position;
  if (left == 0) return false;
  std::size_t end = f.stdin_script.find('\n', f.stdin_position);
  if (end == std::string::npos) end = f.stdin_script.size();
  line->assign(f.stdin_script, f.stdin_position, end - f.stdin_position);
  // Past the newline, or at the end when the last line has none.
  f.stdin_position = end < f.stdin_script.size() ? end + 1 : end;
  // An empty line takes the initial text, as Enter alone would.
  if (line->empty()) line->assign(initial);
  return true;
}

}  // namespace platform
