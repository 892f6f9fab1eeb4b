// Child processes for the whole-program tests.

#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

// Feeds stdin_bytes to the child through one pipe while draining its standard output and error
// from two others in a single poll loop, then waits for it. Options can redirect output to a file,
// resize or close the output pipe, set file size or address space limits, and call at_mark when
// output_mark first appears.
run_result run_program(const run_options& options) {
  // Close on exec: a program started from at_mark must not hold the ends
  // of this run's pipes, or this run would never see them close.
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.stdout_pipe_bytes > 0 &&
      fcntl(out_pipe[0], F_SETPIPE_SZ, options.stdout_pipe_bytes) < 0) {
    throw std::runtime_error("F_SETPIPE_SZ failed");
  }
  std::string program = options.program.empty() ? ZEL_ANALYZER_PATH : options.program;
  // Built before the fork: the child only execs.
  std::vector<std::string> words = options.arguments;
  // argv[0] is the program path, and the pointers refer into words, which stay alive through the
  // exec.
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(in_pipe[0], 0);
    if (!options.stdout_path.empty()) {
      int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
    if (options.file_size_limit >= 0) {
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
      // child.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                   static_cast<rlim_t>(options.address_space_limit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent drops the child's ends so that end of file on standard output and error arrives
  // once the child closes them.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (options.close_stdout_pipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  // Non-blocking, so a large input never stalls this loop while the child waits for its full
  // output pipes to drain.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

  run_result result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (options.stdin_bytes.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  bool mark_pending = !options.output_mark.empty();
  // A child that closes its input early makes write fail with EPIPE instead of killing this
  // process, and any error other than EAGAIN then abandons the rest of the input.
  signal(SIGPIPE, SIG_IGN);
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  // The loop ends only when both output streams have closed; input still unwritten does not keep
  // it running.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno == EINTR) continue;
    for (int k = 0; k < n; ++k) {
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == in_fd) {
        ssize_t w = write(in_fd, options.stdin_bytes.data() + written,
                          options.stdin_bytes.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && errno != EAGAIN) written = options.stdin_bytes.size();
        if (written == options.stdin_bytes.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t r = read(fds[k].fd, buffer, sizeof buffer);
      std::string& target = fds[k].fd == out_fd ? result.out : result.err;
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) {
        // The mark may begin in what an earlier read brought.
        const std::size_t from = target.size() < options.output_mark.size()
                                     ? 0
                                     : target.size() - options.output_mark.size() + 1;
        // from is computed before this append: with a 3-byte mark and 10 bytes already held, from
        // = 8, so a mark split across two reads is still found.
        target.append(buffer, static_cast<std::size_t>(r));
        if (mark_pending && fds[k].fd == out_fd &&
            target.find(options.output_mark, from) != std::string::npos) {
          mark_pending = false;
          if (options.at_mark) options.at_mark(child);
          if (options.close_stdout_at_mark) {
            close(out_fd);
            out_fd = -1;
          }
        }
      } else {
        // A read of 0 is end of file, and a failed read other than EINTR also closes that stream.
        close(fds[k].fd);
        if (fds[k].fd == out_fd)
          out_fd = -1;
        else
          err_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = WTERMSIG(status);
  }
  return result;
}

run_result run_analyzer(const std::string& directory, const std::string& zel,
                        const std::string& threshold) {
  run_options options;
  options.directory = directory;
  // The threshold follows the three file names, and the final empty line answers the program's
  // pause prompt.
  options.stdin_bytes = zel + "\nrun.ngdbin\nrun.ngibin\n" + threshold + "\n\n";
  return run_program(options);
}

int pipe_capacity(int bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // F_SETPIPE_SZ returns the capacity the kernel actually grants, which can be larger than the
  // bytes asked for.
  const int capacity = fcntl(ends[0], F_SETPIPE_SZ, bytes);
  close(ends[0]);
  close(ends[1]);
  if (capacity < 0) throw std::runtime_error("F_SETPIPE_SZ failed");
  return capacity;
}

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zel_test_XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern becomes the new directory's path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

bool file_exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a dangling symbolic link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}
