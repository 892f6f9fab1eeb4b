// A test tool of the Windows build: runs a console program in a console of
// its own and sends it Ctrl-C or Ctrl-Break once its standard output shows a
// given text, as a user at that console would press the keys.
//
//   zel_ctrl_event.exe c|break TEXT COMMAND_LINE
//
// The program, in a console of its own, reads the tool's standard input and
// writes to its standard error (both pipes or files: the tool leaves its own
// console to join the program's); its standard output passes through the
// tool byte for byte. Once the program has ended, one more line on standard
// error says how the event went and the program's whole exit status, of
// which a Unix parent of Wine sees only the low byte (0x3A for 0xC000013A):
//
//   zel_ctrl_event: CTRL_C_EVENT by the console; exit status 0xC000013A
//
// The tool ends with status 0 when the event was sent, 1 when the text never
// appeared or the event could not be sent, 2 for a wrong command line and 3
// when the program could not be started.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view tool_name = "zel_ctrl_event";

// The tool's own streams, taken before it joins the program's console.
struct own_streams {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

void write_bytes(HANDLE to, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
      return;
    }
    bytes.remove_prefix(n);
  }
}

// The event reaches every process of the console, this tool too, which
// must outlive it to report.
BOOL WINAPI ignore_event(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Joins the program's console, where the event is sent as a key pressed
// there would send it. A process has one console at most: the tool lets go
// of its own first (under Wine, a program that a Unix process starts with
// pipes for its streams has none an event could reach).
bool join_console(const PROCESS_INFORMATION& program) {
  FreeConsole();
  return AttachConsole(program.dwProcessId) != 0;
}

bool start_program(const own_streams& own, std::string command_line, HANDLE* output,
                   PROCESS_INFORMATION* program) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE program_end = nullptr;
  if (!CreatePipe(output, &program_end, &inherited, 0)) return false;
  // The tool's end stays here, so that the pipe ends with the program.
  SetHandleInformation(*output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = own.input;
  start.hStdOutput = program_end;
  start.hStdError = own.error;
  // A console of the program's own, without a window: none that the dialog
  // tests could take for one of the program's.
  const BOOL started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &start, program);
  CloseHandle(program_end);
  return started != 0;
}

// Delivered as Windows delivers an event where the console cannot: a thread
// started in the program at CtrlRoutine, the system's routine that calls
// the program's handlers in turn (the system's modules lie at the same
// address in every process). Wine 8's console carries Ctrl-C only.
bool start_ctrl_routine(const PROCESS_INFORMATION& program, DWORD event) {
  const FARPROC routine = GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine");
  if (routine == nullptr) return false;
  LPTHREAD_START_ROUTINE start = nullptr;
  static_assert(sizeof start == sizeof routine);
  std::memcpy(&start, &routine, sizeof start);
  HANDLE thread =
      CreateRemoteThread(program.hProcess, nullptr, 0, start,
                         reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

constexpr std::string_view by_console = "by the console";
constexpr std::string_view by_thread = "by a thread at CtrlRoutine";
constexpr std::string_view not_sent = "not sent";

// How the event went, for the report.
std::string_view send_event(const PROCESS_INFORMATION& program, DWORD event) {
  // Group 0: every process of the console, as a key pressed there.
  const bool sent = join_console(program) && GenerateConsoleCtrlEvent(event, 0);
  // Wine's console host holds the program's end of the output pipe, and
  // stays while a process is attached: the tool leaves, so that the pipe
  // ends when the program does.
  FreeConsole();
  if (sent) return by_console;
  if (start_ctrl_routine(program, event)) return by_thread;
  return not_sent;
}

// Passes the program's output on until it ends; once `text` has appeared
// in it, sends the event. Returns how the event went, or "" when the text
// never appeared.
std::string_view pass_output(HANDLE output, HANDLE to, std::string_view text,
                             const PROCESS_INFORMATION& program, DWORD event) {
  std::string shown;
  std::string_view sent;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(output, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    write_bytes(to, std::string_view(buffer, n));
    if (!sent.empty()) continue;
    shown.append(buffer, n);
    if (shown.find(text) != std::string::npos) sent = send_event(program, event);
  }
  return sent;
}

std::string report(DWORD event, std::string_view sent, DWORD status) {
  char figures[32];
  std::snprintf(figures, sizeof figures, "0x%08lX", static_cast<unsigned long>(status));
  return std::string(tool_name) + ": " +
         (event == CTRL_C_EVENT ? "CTRL_C_EVENT " : "CTRL_BREAK_EVENT ") +
         std::string(sent.empty() ? "not sent: the text never appeared" : sent) + "; exit status " +
         figures + "\n";
}

int run(DWORD event, std::string_view text, const char* command_line) {
  const own_streams own = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                           GetStdHandle(STD_ERROR_HANDLE)};
  SetConsoleCtrlHandler(ignore_event, TRUE);
  HANDLE output = nullptr;
  PROCESS_INFORMATION program = {};
  if (!start_program(own, command_line, &output, &program)) {
    write_bytes(own.error, std::string(tool_name) + ": cannot start " + command_line + "\n");
    return 3;
  }
  const std::string_view sent = pass_output(output, own.output, text, program, event);
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(program.hProcess, &status);
  write_bytes(own.error, report(event, sent, status));
  return sent == by_console || sent == by_thread ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "c") != 0 && std::strcmp(argv[1], "break") != 0)) {
    std::fputs("usage: zel_ctrl_event.exe c|break TEXT COMMAND_LINE\n", stderr);
    return 2;
  }
  return run(std::strcmp(argv[1], "c") == 0 ? CTRL_C_EVENT : CTRL_BREAK_EVENT, argv[2], argv[3]);
}
