// The host's files, paths and folders on POSIX systems.

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix_paths.h"

namespace platform::host {

namespace {

// Takes errno right after the failing call; a zero errno becomes EIO, so the returned error never
// carries code 0.
os_error last_error() { return os_error{errno != 0 ? errno : EIO}; }

// Turns back into a descriptor the id that open_for_reading and open_for_writing store in the
// handle.
int fd_of(file_handle file) { return static_cast<int>(file.id); }

// open(2), tried again when a signal interrupts it. A file it creates is
// given 0666 less the umask.
int open_fd(const std::string& name, int flags) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from passing to programs started through exec; the mode only
    // matters when the flags hold O_CREAT.
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens write-only and creates the file when it is absent; flags adds O_EXCL (fail if the file
// exists) or O_TRUNC (empty an existing one).
os_error open_for_writing(const std::string& name, int flags, file_handle* file) {
  const int fd = open_fd(name, O_WRONLY | O_CREAT | flags);
  if (fd < 0) return last_error();
  file->id = fd;
  return {};
}

}  // namespace

std::string error_text(os_error error) {
  char buffer[256];
  // GNU strerror_r returns the text, which need not be in buffer.
  const char* text = strerror_r(error.code, buffer, sizeof buffer);
  return std::string(text);
}

os_error open_for_reading(const std::string& name, file_handle* file) {
  const int fd = open_fd(name, O_RDONLY);
  if (fd < 0) return last_error();
  // A directory opens for reading on POSIX, but it is no text file.
  struct stat info;
  // The descriptor is closed before returning, so the caller has no handle to release; if fstat
  // itself fails the open stands.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return os_error{EISDIR};
  }
  file->id = fd;
  return {};
}

// One read(2), repeated only when a signal interrupts it: a short count is a success and 0 means
// the end of the file, so the caller loops.
os_error read_file(file_handle file, char* buffer, std::size_t capacity, std::size_t* got) {
  for (;;) {
    ssize_t n = ::read(fd_of(file), buffer, capacity);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) {
      *got = 0;
      return last_error();
    }
  }
}

// Fills the buffer from a fixed offset without moving the file position, looping over short reads.
// Fewer than capacity bytes come back only at the end of the file or once the offset passes what
// off_t can hold, and neither counts as an error.
os_error read_at(file_handle file, std::uint64_t offset, char* buffer, std::size_t capacity,
                 std::size_t* got) {
  *got = 0;
  while (*got < capacity) {
    if (offset + *got > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
    ssize_t n =
        ::pread(fd_of(file), buffer + *got, capacity - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;  // the end of the file
    *got += static_cast<std::size_t>(n);
  }
  return {};
}

os_error file_size(file_handle file, std::uint64_t* size) {
  struct stat info;
  if (::fstat(fd_of(file), &info) != 0) return last_error();
  *size = static_cast<std::uint64_t>(info.st_size);
  return {};
}

os_error create_new_file(const std::string& name, file_handle* file) {
  return open_for_writing(name, O_EXCL, file);
}

os_error create_or_replace_file(const std::string& name, file_handle* file) {
  return open_for_writing(name, O_TRUNC, file);
}

os_error write_at(file_handle file, std::uint64_t offset, std::string_view bytes,
                  std::size_t* written) {
  *written = 0;
  while (*written < bytes.size()) {
    // An offset past what off_t holds cannot reach pwrite, so the write stops with EFBIG and
    // *written tells how far it got.
    if (offset + *written > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return os_error{EFBIG};
    }
    ssize_t n = ::pwrite(fd_of(file), bytes.data() + *written, bytes.size() - *written,
                         static_cast<off_t>(offset + *written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // A write that takes no bytes would otherwise loop forever.
    if (n == 0) return os_error{EIO};
    *written += static_cast<std::size_t>(n);
  }
  return {};
}

os_error write_pair_at(file_handle file, std::uint64_t offset, std::string_view first,
                       std::string_view second, std::size_t* written) {
  *written = 0;
  const std::size_t total = first.size() + second.size();
  // Each pass hands the kernel whatever is left, and a short pwritev can end inside either part.
  // With first 10 bytes and second 5: n = 7 leaves first[7..10) and all of second, and a later
  // total of 12 leaves second[2..5).
  while (*written < total) {
    if (offset + *written > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return os_error{EFBIG};
    }
    // What is left of the two parts, the first one perhaps written already.
    iovec parts[2];
    int count = 0;
    if (*written < first.size()) {
      // The rest of the first part is always followed by the whole second part, so both go out in
      // one call.
      parts[count++] = {const_cast<char*>(first.data() + *written), first.size() - *written};
      parts[count++] = {const_cast<char*>(second.data()), second.size()};
    } else {
      const std::size_t done = *written - first.size();
      parts[count++] = {const_cast<char*>(second.data() + done), second.size() - done};
    }
    ssize_t n = ::pwritev(fd_of(file), parts, count, static_cast<off_t>(offset + *written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return os_error{EIO};
    *written += static_cast<std::size_t>(n);
  }
  return {};
}

os_error truncate_file(file_handle file, std::uint64_t length) {
  // ftruncate and truncate cut the file, or lengthen it with zero bytes when length lies past its
  // end.
  while (::ftruncate(fd_of(file), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

os_error truncate_named_file(const std::string& name, std::uint64_t length) {
  while (::truncate(name.c_str(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

os_error close_file(file_handle file) {
  // After close fails with EINTR the descriptor is gone on Linux: no retry.
  if (::close(fd_of(file)) != 0 && errno != EINTR) return last_error();
  return {};
}

// getcwd fails with ERANGE when the buffer is too short. The buffer then doubles from 4096 bytes,
// and a further ERANGE after the 2 MiB try gives up.
bool current_directory(std::string* directory) {
  std::string buffer(4096, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd writes a terminated string into a larger buffer, so the string is cut at the
      // terminator.
      buffer.resize(std::strlen(buffer.c_str()));
      if (buffer.empty()) return false;
      *directory = buffer;
      return true;
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

os_error rename_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

os_error remove_file(const std::string& name) {
  if (::unlink(name.c_str()) != 0) return last_error();
  return {};
}

bool entry_exists(const std::string& name) {
  struct stat info;
  // lstat does not follow a symbolic link, so a link whose target is gone still counts as an
  // entry.
  return ::lstat(name.c_str(), &info) == 0;
}

bool directory_exists(const std::string& name) {
  struct stat info;
  // stat follows links, so a link to a folder counts as a folder here.
  return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Joins and tidies the path by its text alone, without asking the file system, so symbolic links
// are not resolved. Example: "/w/run" and "../grid.zel" join to "/w/run/../grid.zel"; of the parts
// w, run, .., grid.zel, the ".." removes run, which gives "/w/grid.zel".
std::string absolute_path(std::string_view directory, std::string_view name) {
  std::string joined;
  if (!name.empty() && name.front() == '/') {
    joined.assign(name);
  } else {
    joined.assign(directory);
    joined += '/';
    joined += name;
  }
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty parts come from doubled or leading slashes; a ".." at the root has nothing to remove
    // and is dropped.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  // A path whose parts all cancel out, as "/" or "/..", becomes the root.
  if (result.empty()) result.push_back('/');
  // A trailing slash says the name is a folder; keep it, as the system does.
  if (!name.empty() && name.back() == '/' && result != "/") result += '/';
  return result;
}

// A relative name is resolved against the working folder at the time of the call; an absolute name
// ignores that folder.
bool full_path_name(std::string_view name, std::string* full) {
  std::string directory;
  if (!current_directory(&directory)) return false;
  *full = absolute_path(directory, name);
  return true;
}

name_bounds locate_file_name(std::string_view path) {
  // A drive letter, as in a name that came from another system.
  const std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  // The last separator ends the folder, and the last dot after it starts the
  // extension. Both separators count: a name may come from either system.
  const std::size_t separator = path.find_last_of("/\\");
  name_bounds bounds;
  // A separator inside the drive prefix cannot start the name. Example: "C:dir\a.b.zel" gives
  // start 2 and separator 5, so the name starts at 6, and the last dot, at 9, starts the
  // extension. When no dot lies in the name, the extension is empty at the path's end.
  bounds.name = separator == std::string_view::npos || separator < start ? start : separator + 1;
  const std::size_t dot = path.rfind('.');
  bounds.extension = dot == std::string_view::npos || dot < bounds.name ? path.size() : dot;
  return bounds;
}

// Takes everything before the last slash: "/w/a.zel" gives "/w", "/a.zel" gives "/", and a bare
// "a.zel" gives "." for the working folder.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace platform::host
