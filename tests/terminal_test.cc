// The file prompts on a real terminal: a pseudo-terminal stands in for the
// user's console window.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "process_runner.h"

namespace {

class Terminal {
 public:
  explicit Terminal(const std::string& directory) {
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(127);
      setenv("TERM", "dumb", 1);
      execl(ZEL_ANALYZER_PATH, ZEL_ANALYZER_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
    if (child_ > 0 && !reaped_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  // Reads what the terminal shows until text appears; false on a timeout.
  bool wait_for(const std::string& text, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (screen_.find(text, seen_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }

  // Types as a person does, a moment after the prompt appeared: keys sent
  // before the line editor has put the terminal into its own mode would be
  // taken by the terminal's line discipline instead.
  void type(const std::string& keys) {
    usleep(200 * 1000);
    ssize_t ignored = write(master_, keys.data(), keys.size());
    (void)ignored;
  }

  int wait_exit() {
    int status = 0;
    waitpid(child_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& screen() const { return screen_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  bool reaped_ = false;
  std::string screen_;
  std::size_t seen_ = 0;
};

TEST(TerminalDialog, PromptsCompleteNamesAndReachTheRun) {
  if (!ZEL_HAVE_LIBEDIT) GTEST_SKIP() << "built without libedit";
  std::string dir = make_temp_dir();
  write_file_bytes(dir + "/gridpoints.zel", "1\n0 0 90 0 0.5\n");
  {
    Terminal terminal(dir);
    ASSERT_TRUE(terminal.wait_for("Zelnode (*.zel)")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("File name: ")) << terminal.screen();
    terminal.type("gridp\t");  // Tab completes the one matching name
    ASSERT_TRUE(terminal.wait_for("gridpoints.zel")) << terminal.screen();
    terminal.type("\r");
    ASSERT_TRUE(terminal.wait_for("Save As")) << terminal.screen();
    // The save prompt starts from the chosen path; Ctrl-U clears it.
    ASSERT_TRUE(terminal.wait_for(dir + "/gridpoints.zel")) << terminal.screen();
    terminal.type("\x15" "d.ngdbin\r");
    ASSERT_TRUE(terminal.wait_for("Index of Nearest Grid Point (*.ngibin)")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for(dir + "/d.ngdbin")) << terminal.screen();
    terminal.type("\x15" "i.ngibin\r");
    ASSERT_TRUE(terminal.wait_for("source  :  ZEL file = gridpoints.zel")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("= ? ")) << terminal.screen();
    terminal.type("0.5\r");
    ASSERT_TRUE(terminal.wait_for("----- complete -----")) << terminal.screen();
    terminal.type("\r");
    EXPECT_EQ(0, terminal.wait_exit());
  }
  EXPECT_EQ(12u, read_file_bytes(dir + "/d.ngdbin").size());
  EXPECT_EQ(12u, read_file_bytes(dir + "/i.ngibin").size());
  remove_tree(dir);
}

}  // namespace
