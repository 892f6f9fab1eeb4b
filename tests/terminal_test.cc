// Linux only: fork and pseudo-terminals; a Windows build runs only the unit tests.
// The file prompts on a real terminal: a pseudo-terminal stands in for the
// user's console window.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "process_runner.h"

namespace {

// How long the program may take to show what the test waits for. Only a
// program that never shows it fails: a slow machine or a sanitized build
// merely waits longer.
constexpr std::chrono::seconds patience(20);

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

  // Reads what the terminal shows until text appears after what was seen
  // before; false when it has not appeared in time.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (screen_.find(text, seen_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }

  // Types into a file prompt once its line editor reads the keys. libedit
  // takes the terminal out of canonical mode for each line it edits, after
  // it has shown the prompt's heading; keys that came before would be taken
  // by the terminal's line discipline, which handles Tab and Ctrl-U itself.
  // Without libedit the prompt reads a plain line in canonical mode, where
  // the line discipline holds keys typed early until they are read.
  bool type_into_file_prompt(const std::string& keys) {
    if (ZEL_HAVE_LIBEDIT && !wait_until_not_canonical()) return false;
    type(keys);
    return true;
  }

  // Types a reply to a prompt that reads standard input as plain lines.
  void type(const std::string& keys) {
    const ssize_t ignored = write(master_, keys.data(), keys.size());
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
  // On Linux the master of a pseudo-terminal reports the modes of its
  // other end, the program's terminal.
  bool wait_until_not_canonical() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      termios modes{};
      if (tcgetattr(master_, &modes) != 0) return false;
      if ((modes.c_lflag & ICANON) == 0) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int master_ = -1;
  pid_t child_ = -1;
  bool reaped_ = false;
  std::string screen_;
  std::size_t seen_ = 0;
};

// What the user types into the three file prompts.
struct file_keys {
  const char* zel;
  const char* distances;
  const char* indices;
};

// Each save prompt offers the path chosen before as its default, and a
// name typed replaces it, as in the system's dialog; a name without an
// extension gets the first file type's.
#if ZEL_HAVE_LIBEDIT
// Tab completes the one matching name.
constexpr file_keys keys{"gridp\t", "d", "i"};
#else
constexpr file_keys keys{"gridpoints.zel", "d", "i"};
#endif

TEST(TerminalDialog, PromptsTakeNamesAndReachTheRun) {
  std::string dir = make_temp_dir();
  write_file_bytes(dir + "/gridpoints.zel", "1\n0 0 90 0 0.5\n");
  {
    Terminal terminal(dir);
    ASSERT_TRUE(terminal.wait_for("Zelnode (*.zel)")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("File name: ")) << terminal.screen();
    ASSERT_TRUE(terminal.type_into_file_prompt(keys.zel)) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("gridpoints.zel")) << terminal.screen();
    terminal.type("\r");
    ASSERT_TRUE(terminal.wait_for("Save As")) << terminal.screen();
    // The save prompt offers the chosen path.
    ASSERT_TRUE(terminal.wait_for("File name [" + dir + "/gridpoints.zel]: ")) << terminal.screen();
    ASSERT_TRUE(terminal.type_into_file_prompt(keys.distances + std::string("\r")))
        << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("Index of Nearest Grid Point (*.ngibin)")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("File name [" + dir + "/d.ngdbin]: ")) << terminal.screen();
    ASSERT_TRUE(terminal.type_into_file_prompt(keys.indices + std::string("\r")))
        << terminal.screen();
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

#if ZEL_HAVE_LIBEDIT
// Ctrl-D cancels as Escape does a system dialog, with the cursor anywhere
// in a line that holds a name; the cancel message starts a line of its own.
// Enter alone takes the default, which Up also brings into the line.
TEST(TerminalDialog, CtrlDCancelsAnywhereAndEnterTakesTheDefault) {
  std::string dir = make_temp_dir();
  write_file_bytes(dir + "/gridpoints.zel", "1\n0 0 90 0 0.5\n");
  {
    Terminal terminal(dir);
    ASSERT_TRUE(terminal.wait_for("File name: ")) << terminal.screen();
    // A folder that does not exist: asked again, the reply back in the line
    // to correct, not shown a second time above it.
    ASSERT_TRUE(terminal.type_into_file_prompt("nowhere/g.zel\r")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("\nThe folder does not exist. Check the path and try again."))
        << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("File name: nowhere/g.zel")) << terminal.screen();
    // The cursor moved back into the name, then Ctrl-D.
    ASSERT_TRUE(terminal.type_into_file_prompt("\002\002\004")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("\n No zel file specified --- Execution terminated."))
        << terminal.screen();
    EXPECT_EQ(0, terminal.wait_exit());
  }
  {
    Terminal terminal(dir);
    ASSERT_TRUE(terminal.wait_for("File name: ")) << terminal.screen();
    ASSERT_TRUE(terminal.type_into_file_prompt("gridpoints.zel\r")) << terminal.screen();
    // Up brings the default into the line to edit: the ZEL file's path
    // with its extension changed.
    ASSERT_TRUE(terminal.wait_for("File name [" + dir + "/gridpoints.zel]: ")) << terminal.screen();
    ASSERT_TRUE(terminal.type_into_file_prompt("\033[A\b\b\bngdbin\r")) << terminal.screen();
    // Enter alone takes the default: the path just chosen.
    ASSERT_TRUE(terminal.wait_for("File name [" + dir + "/gridpoints.ngdbin]: "))
        << terminal.screen();
    ASSERT_TRUE(terminal.type_into_file_prompt("\r")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("result 1:  NGD file = gridpoints.ngdbin")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("result 2:  NDI file = gridpoints.ngdbin")) << terminal.screen();
    ASSERT_TRUE(terminal.wait_for("= ? ")) << terminal.screen();
    terminal.type("0.5\r");
    // One name for both result files: the second cannot be created.
    ASSERT_TRUE(terminal.wait_for("cannot open result file")) << terminal.screen();
    terminal.type("\r");
    EXPECT_EQ(0, terminal.wait_exit());
  }
  remove_tree(dir);
}
#endif

}  // namespace
