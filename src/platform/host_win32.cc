// The host's files, paths and folders on Windows, through the ANSI
// functions of the Win32 interface.

#include <windows.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/host.h"

namespace platform::host {

namespace {

// Reads GetLastError at once, before another call can change it; a zero code becomes
// ERROR_GEN_FAILURE, so a failure never reports code 0.
os_error last_error() {
  const DWORD code = GetLastError();
  return os_error{code != 0 ? static_cast<int>(code) : static_cast<int>(ERROR_GEN_FAILURE)};
}

// Casts back the integer that open_file stored in the handle.
HANDLE handle_of(file_handle file) { return reinterpret_cast<HANDLE>(file.id); }

os_error open_file(const std::string& name, DWORD access, DWORD creation, file_handle* file) {
  // Others may read the files while the program works, as they can on
  // POSIX systems; nobody may write them behind its back.
  HANDLE handle = CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  file->id = reinterpret_cast<std::intptr_t>(handle);
  return {};
}

// One positioned transfer of at most 2^31 bytes: ReadFile and WriteFile
// count in 32 bits.
constexpr std::size_t most_per_call = std::size_t{1} << 30;

// Splits a 64-bit offset into the two 32-bit halves that OVERLAPPED carries: 0x100000010 gives
// Offset 0x10 and OffsetHigh 1. Passed with a handle opened without FILE_FLAG_OVERLAPPED, it makes
// ReadFile and WriteFile work at that offset.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

}  // namespace

std::string error_text(os_error error) {
  char buffer[512];
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error.code), 0, buffer, sizeof buffer, nullptr);
  // FormatMessageA returns 0 when it has no text for the code; the empty text then falls back to
  // the bare number below.
  std::string text(buffer, n);
  // The system's text ends with its own line end: the caller adds one.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(error.code);
  return text;
}

os_error open_for_reading(const std::string& name, file_handle* file) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  // A name whose attributes cannot be read falls through to CreateFileA, which reports its own
  // error.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return os_error{ERROR_ACCESS_DENIED};  // a folder is no text file
  }
  return open_file(name, GENERIC_READ, OPEN_EXISTING, file);
}

os_error read_file(file_handle file, char* buffer, std::size_t capacity, std::size_t* got) {
  DWORD n = 0;
  // A single ReadFile of at most 2^30 bytes from the current file position; a short count is a
  // success and the caller loops.
  const DWORD asked = static_cast<DWORD>(capacity < most_per_call ? capacity : most_per_call);
  if (!ReadFile(handle_of(file), buffer, asked, &n, nullptr)) {
    *got = 0;
    return last_error();
  }
  *got = n;
  return {};
}

os_error read_at(file_handle file, std::uint64_t offset, char* buffer, std::size_t capacity,
                 std::size_t* got) {
  *got = 0;
  while (*got < capacity) {
    OVERLAPPED where = at_offset(offset + *got);
    const std::size_t left = capacity - *got;
    DWORD n = 0;
    // Each pass asks for at most 2^30 bytes at the next offset, so a 3 GiB buffer takes at least
    // three calls.
    if (!ReadFile(handle_of(file), buffer + *got,
                  static_cast<DWORD>(left < most_per_call ? left : most_per_call), &n, &where)) {
      // A read at or past the end may fail with ERROR_HANDLE_EOF instead of returning 0 bytes, and
      // both end the loop as a success.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return last_error();
    }
    if (n == 0) break;  // the end of the file
    *got += n;
  }
  return {};
}

os_error file_size(file_handle file, std::uint64_t* size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(handle_of(file), &length)) return last_error();
  *size = static_cast<std::uint64_t>(length.QuadPart);
  return {};
}

os_error create_new_file(const std::string& name, file_handle* file) {
  return open_file(name, GENERIC_WRITE, CREATE_NEW, file);
}

os_error create_or_replace_file(const std::string& name, file_handle* file) {
  return open_file(name, GENERIC_WRITE, CREATE_ALWAYS, file);
}

os_error write_at(file_handle file, std::uint64_t offset, std::string_view bytes,
                  std::size_t* written) {
  *written = 0;
  while (*written < bytes.size()) {
    OVERLAPPED where = at_offset(offset + *written);
    const std::size_t left = bytes.size() - *written;
    DWORD n = 0;
    if (!WriteFile(handle_of(file), bytes.data() + *written,
                   static_cast<DWORD>(left < most_per_call ? left : most_per_call), &n, &where)) {
      return last_error();
    }
    // A write that takes no bytes would repeat forever, so it becomes ERROR_WRITE_FAULT.
    if (n == 0) return os_error{ERROR_WRITE_FAULT};
    *written += n;
  }
  return {};
}

os_error write_pair_at(file_handle file, std::uint64_t offset, std::string_view first,
                       std::string_view second, std::size_t* written) {
  // Windows has no gathering write for ordinary files: two writes, the
  // second straight after the first.
  const os_error error = host::write_at(file, offset, first, written);
  if (error.failed()) return error;
  // At this point *written holds first.size(). The bytes of second that went out are added whether
  // or not that write fails, so the caller sees where it stopped.
  std::size_t more = 0;
  const os_error second_error = host::write_at(file, offset + first.size(), second, &more);
  *written += more;
  return second_error;
}

os_error truncate_file(file_handle file, std::uint64_t length) {
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(length);
  // SetEndOfFile cuts or lengthens the file at the file pointer, so the pointer is moved to length
  // first, and it stays there afterwards.
  if (!SetFilePointerEx(handle_of(file), where, nullptr, FILE_BEGIN)) return last_error();
  if (!SetEndOfFile(handle_of(file))) return last_error();
  return {};
}

os_error truncate_named_file(const std::string& name, std::uint64_t length) {
  file_handle file;
  if (os_error e = open_file(name, GENERIC_WRITE, OPEN_EXISTING, &file); e.failed()) return e;
  // The handle is closed whatever the truncation gave, and a truncation error wins over a close
  // error.
  const os_error error = host::truncate_file(file, length);
  const os_error closed = host::close_file(file);
  return error.failed() ? error : closed;
}

os_error close_file(file_handle file) {
  if (!CloseHandle(handle_of(file))) return last_error();
  return {};
}

bool current_directory(std::string* directory) {
  // Called with no buffer, GetCurrentDirectoryA returns the size it needs, including the
  // terminating null; the second call returns the length without it. A result of needed or more
  // means the folder changed between the calls and grew longer, and the read gives up.
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return false;
  std::string buffer(needed, '\0');
  const DWORD n = GetCurrentDirectoryA(needed, buffer.data());
  if (n == 0 || n >= needed) return false;
  buffer.resize(n);
  *directory = buffer;
  return true;
}

bool full_path_name(std::string_view name, std::string* full) {
  const std::string given(name);
  // Uses the same two-call sizing as current_directory; GetFullPathNameA also joins a relative
  // name to the current folder and resolves . and .. parts.
  const DWORD needed = GetFullPathNameA(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::string buffer(needed, '\0');
  const DWORD n = GetFullPathNameA(given.c_str(), needed, buffer.data(), nullptr);
  if (n == 0 || n >= needed) return false;
  buffer.resize(n);
  *full = buffer;
  return true;
}

name_bounds locate_file_name(std::string_view path) {
  const std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  name_bounds bounds{start, path.size()};
  std::size_t dot = std::string_view::npos;
  // The characters of the ANSI code page are the units: the byte after a
  // lead byte is never a separator or a dot.
  for (std::size_t k = start; k < path.size(); ++k) {
    const char c = path[k];
    // A lead byte in the last position has no trail byte and is taken as a single character.
    if (IsDBCSLeadByte(static_cast<BYTE>(c)) && k + 1 < path.size()) {
      ++k;
      continue;
    }
    // Each separator moves the name start, so the last one wins. The dot starts the extension only
    // when it lies in the name: "C:\w.d\grid" gives a name start of 7, and the dot at 4 lies
    // before it, so the extension stays empty at the end.
    if (c == '/' || c == '\\') bounds.name = k + 1;
    if (c == '.') dot = k;
  }
  if (dot != std::string_view::npos && dot >= bounds.name) bounds.extension = dot;
  return bounds;
}

os_error rename_file(const std::string& from, const std::string& to) {
  // MOVEFILE_REPLACE_EXISTING replaces an existing target, as rename(2) does on POSIX.
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
  return {};
}

os_error remove_file(const std::string& name) {
  if (!DeleteFileA(name.c_str())) return last_error();
  return {};
}

bool entry_exists(const std::string& name) {
  // Any entry counts, a file or a folder.
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool directory_exists(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform::host
