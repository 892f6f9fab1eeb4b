// The unit tests' stand-in for the platform.

#include "platform/platform_fake.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/host.h"
#include "platform/platform.h"

namespace platform {

fake_process& fake() {
  static fake_process state;
  return state;
}

// Drops scripts, counters, recorded writes and the handle map of the previous test; handles still
// open in the host stay open.
void reset_fake() { fake() = fake_process{}; }

namespace {

// Two lookups: the handle id to the name it was opened under, then that name to its faults. Null
// for an unknown handle or a name with no faults; the name must match the key in file_faults
// exactly, since nothing is normalised.
const fake_file_faults* faults_of(file_handle file) {
  const fake_process& f = fake();
  const auto name = f.open_files.find(file.id);
  if (name == f.open_files.end()) return nullptr;
  const auto faults = f.file_faults.find(name->second);
  return faults == f.file_faults.end() ? nullptr : &faults->second;
}

// Only a successful open is mapped, so file is read only then.
os_error note_open(os_error error, const std::string& name, const file_handle* file) {
  if (!error.failed()) fake().open_files[file->id] = name;
  return error;
}

// Records where the write ended, not its bytes: 10 bytes written at offset 100 record end 110.
void note_write(file_handle file, std::uint64_t offset, std::size_t written) {
  // Two result files may be written side by side.
  static std::mutex noting;
  // The lock covers the lookup in open_files as well as the push.
  const std::lock_guard<std::mutex> hold(noting);
  fake_process& f = fake();
  const auto name = f.open_files.find(file.id);
  // Writes of zero bytes and writes to unmapped handles leave no record.
  if (written > 0 && name != f.open_files.end()) {
    f.file_writes.push_back({name->second, offset + written});
  }
}

// The part of a write of size bytes at offset that the faults let through.
std::size_t allowed(file_handle file, std::uint64_t offset, std::size_t size) {
  const fake_file_faults* faults = faults_of(file);
  // With refuse_writes_from = 100: 30 bytes at 80 let 20 through, any write at 120 lets none, and
  // 20 bytes at 80 pass whole because they end exactly at 100.
  if (faults == nullptr || offset + size <= faults->refuse_writes_from) return size;
  return offset >= faults->refuse_writes_from
             ? 0
             : static_cast<std::size_t>(faults->refuse_writes_from - offset);
}

}  // namespace

void start_process() {}

void catch_interrupts() {}

void restore_interrupts() {}

os_error write_stdout(std::string_view bytes) {
  fake_process& f = fake();
  // The count grows on every call, the failing one included, so only the write with that number
  // fails; the default -1 never matches. A failed write's bytes are not recorded.
  if (f.stdout_write_count++ == f.fail_stdout_write) return os_error{fake_reader_gone};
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
  // Once the script is used up the error repeats on every read; with stdin_error 0 the same state
  // gives *got = 0, the end of input.
  if (left == 0 && f.stdin_error != 0) {
    *got = 0;
    return os_error{f.stdin_error};
  }
  // Deliver at most one line per read, as a terminal does, so that tests
  // see how the readers cope with input that arrives in pieces.
  std::size_t n = 0;
  // n counts the newline: "ab\ncd" with capacity 10 gives "ab\n", then "cd"; with capacity 2 the
  // first read gives "ab" and the newline comes alone next.
  while (n < left && n < capacity) {
    if (f.stdin_script[f.stdin_position + n++] == '\n') break;
  }
  std::memcpy(buffer, f.stdin_script.data() + f.stdin_position, n);
  f.stdin_position += n;
  *got = n;
  return {};
}

void run_command(const char* command_line) { fake().commands.emplace_back(command_line); }

// catch_interrupts does nothing here, so a test simulates Ctrl-C by setting interrupted.
bool interrupt_pending() { return fake().interrupted; }

void end_as_interrupted() { throw fake_exit{fake_interrupted_status}; }

// The throw lets a test catch the status; nothing after the call runs.
void exit_process(int status) { throw fake_exit{status}; }

// hardware_concurrency gives 0 when it cannot tell; max keeps the result at least 1.
unsigned usable_cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Replies come from the same script and position as read_stdin, so dialog answers and other input
// are used up in one order.
bool choose_file(const file_choice&, std::string* buffer) {
  fake_process& f = fake();
  f.dialog_initial_names.push_back(*buffer);
  if (f.stdin_position >= f.stdin_script.size()) return false;
  std::size_t end = f.stdin_script.find('\n', f.stdin_position);
  if (end == std::string::npos) end = f.stdin_script.size();
  std::string reply = f.stdin_script.substr(f.stdin_position, end - f.stdin_position);
  // Past the newline, or to the end when the last line has none.
  f.stdin_position = std::min(end + 1, f.stdin_script.size());
  if (reply.empty()) {
    if (buffer->empty()) return false;
    reply = *buffer;
  }
  // No extension is added and the folder is not checked: the reply becomes the host's full path as
  // it is.
  return host::full_path_name(reply, buffer);
}

// ---- Files: the host's, with the faults asked for -------------------------------

std::string error_text(os_error error) {
  // errno values are positive, so these negative codes never meet a host code, whose text the host
  // gives.
  switch (error.code) {
    case fake_io_error:
      return "Input/output error";
    case fake_bad_handle:
      return "Bad file descriptor";
    case fake_no_space:
      return "No space left on device";
    case fake_reader_gone:
      return "Broken pipe";
    default:
      return host::error_text(error);
  }
}

os_error open_for_reading(const std::string& name, file_handle* file) {
  return note_open(host::open_for_reading(name, file), name, file);
}

os_error create_new_file(const std::string& name, file_handle* file) {
  return note_open(host::create_new_file(name, file), name, file);
}

os_error create_or_replace_file(const std::string& name, file_handle* file) {
  return note_open(host::create_or_replace_file(name, file), name, file);
}

os_error write_at(file_handle file, std::uint64_t offset, std::string_view bytes,
                  std::size_t* written) {
  // Only the allowed prefix is passed to the host.
  const std::size_t let = allowed(file, offset, bytes.size());
  const os_error error = host::write_at(file, offset, bytes.substr(0, let), written);
  note_write(file, offset, *written);
  // A host failure wins; otherwise a cut write reports fake_no_space with *written equal to let.
  if (error.failed() || let == bytes.size()) return error;
  return os_error{fake_no_space};
}

os_error write_pair_at(file_handle file, std::uint64_t offset, std::string_view first,
                       std::string_view second, std::size_t* written) {
  const std::size_t let = allowed(file, offset, first.size() + second.size());
  if (let == first.size() + second.size()) {
    const os_error error = host::write_pair_at(file, offset, first, second, written);
    note_write(file, offset, *written);
    return error;
  }
  // Refused within the pair: the part that gets through, then the refusal.
  std::string joined(first);
  joined += second;
  const os_error error =
      host::write_at(file, offset, std::string_view(joined).substr(0, let), written);
  note_write(file, offset, *written);
  return error.failed() ? error : os_error{fake_no_space};
}

os_error truncate_named_file(const std::string& name, std::uint64_t length) {
  const fake_process& f = fake();
  const auto faults = f.file_faults.find(name);
  // The file is left untouched when the fault is set.
  if (faults != f.file_faults.end() && faults->second.refuse_truncate) {
    return os_error{fake_io_error};
  }
  return host::truncate_named_file(name, length);
}

os_error close_file(file_handle file) {
  fake_process& f = fake();
  const auto name = f.open_files.find(file.id);
  // A second close of the same handle lands here, without reaching the host.
  if (name == f.open_files.end()) return os_error{fake_bad_handle};
  // Looked up before the erase, since faults_of goes through open_files.
  const fake_file_faults* faults = faults_of(file);
  const bool refuse = faults != nullptr && faults->refuse_close;
  f.open_files.erase(name);
  const os_error error = host::close_file(file);
  // The host close always happens; the injected error only replaces a success.
  return refuse && !error.failed() ? os_error{fake_io_error} : error;
}

}  // namespace platform
