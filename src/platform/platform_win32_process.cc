// The process's standard streams, commands, interrupts and end on Windows,
// on the raw handles: no C runtime stream or text translation is involved,
// so the bytes CR LF that the console lines end with are the program's own.

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

volatile LONG interrupts_seen = 0;

// Ctrl-C and Ctrl-Break during the search: noted, and the search stops
// after its current group. A second one while the first is honoured is
// left to the system, which ends the program at once: the user insists.
BOOL WINAPI note_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return InterlockedIncrement(&interrupts_seen) == 1 ? TRUE : FALSE;
}

os_error last_error() {
  const DWORD code = GetLastError();
  return os_error{code != 0 ? static_cast<int>(code) : static_cast<int>(ERROR_GEN_FAILURE)};
}

os_error write_all(DWORD which, std::string_view bytes) {
  HANDLE out = GetStdHandle(which);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return os_error{ERROR_INVALID_HANDLE};
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const std::size_t left = bytes.size() - done;
    const DWORD asked =
        static_cast<DWORD>(left < (std::size_t{1} << 30) ? left : std::size_t{1} << 30);
    if (!WriteFile(out, bytes.data() + done, asked, &n, nullptr)) return last_error();
    if (n == 0) return os_error{ERROR_WRITE_FAULT};
    done += n;
  }
  return {};
}

}  // namespace

// A write to a closed pipe fails with an error on Windows; there is no
// signal to turn off.
void start_process() {}

void catch_interrupts() { SetConsoleCtrlHandler(note_interrupt, TRUE); }

void restore_interrupts() { SetConsoleCtrlHandler(note_interrupt, FALSE); }

os_error write_stdout(std::string_view bytes) { return write_all(STD_OUTPUT_HANDLE, bytes); }

os_error write_stderr(std::string_view bytes) { return write_all(STD_ERROR_HANDLE, bytes); }

os_error read_stdin(char* buffer, std::size_t capacity, std::size_t* got) {
  *got = 0;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == INVALID_HANDLE_VALUE || in == nullptr) return os_error{ERROR_INVALID_HANDLE};
  DWORD n = 0;
  const DWORD asked =
      static_cast<DWORD>(capacity < (std::size_t{1} << 30) ? capacity : std::size_t{1} << 30);
  if (!ReadFile(in, buffer, asked, &n, nullptr)) {
    // The writing end of a pipe has gone: that is the end of the input.
    if (GetLastError() == ERROR_BROKEN_PIPE) return {};
    return last_error();
  }
  *got = n;
  return {};
}

void run_command(const char* command_line) {
  // The outcome of the user's own command is theirs to read on the screen.
  int ignored = std::system(command_line);
  (void)ignored;
}

bool interrupt_pending() { return interrupts_seen != 0; }

void end_as_interrupted() {
  // The status with which Windows ends a console program that Ctrl-C stops.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void exit_process(int status) { ExitProcess(static_cast<UINT>(status)); }

unsigned usable_cores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return all > 0 ? static_cast<unsigned>(all) : 1u;
}

}  // namespace platform
