// Line editing on a terminal, for the interactive file prompts.
//
// With libedit the line can be edited, recalls the initial name with Up,
// completes file names with Tab as a shell does, and Ctrl-D cancels
// wherever the cursor is; without it the prompt reads a plain line.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix_prompt.h"

#if ZEL_HAVE_LIBEDIT
#include <histedit.h>
#endif

namespace platform {

std::string expand_home(std::string_view name) {
  if (name.empty() || name[0] != '~' || (name.size() > 1 && name[1] != '/')) {
    return std::string(name);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::string(name);
  std::string expanded(home);
  expanded.append(name.substr(1));
  return expanded;
}

#if ZEL_HAVE_LIBEDIT

namespace {

std::string prompt_text;

char* show_prompt(EditLine*) { return prompt_text.data(); }

std::vector<std::string> matching_entries(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && (prefix.empty() || prefix[0] != '.')) continue;
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Tab: completes the file name before the cursor as far as it is unique;
// with several candidates and nothing to add, lists them.
unsigned char complete_file_name(EditLine* editor, int) {
  const LineInfo* line = el_line(editor);
  std::string typed(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer));
  std::size_t slash = typed.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  std::string prefix = slash == std::string::npos ? typed : typed.substr(slash + 1);
  std::vector<std::string> names = matching_entries(expand_home(folder), prefix);
  if (names.empty()) return CC_REFRESH_BEEP;
  std::string common = names.front();
  for (const std::string& name : names) {
    std::size_t k = 0;
    while (k < common.size() && k < name.size() && common[k] == name[k]) ++k;
    common.resize(k);
  }
  std::string addition = common.substr(prefix.size());
  if (names.size() == 1 &&
      directory_exists((folder.empty() ? std::string("./") : expand_home(folder)) +
                       names.front())) {
    addition += '/';
  }
  if (!addition.empty()) {
    el_insertstr(editor, addition.c_str());
    return CC_REFRESH;
  }
  if (names.size() == 1) return CC_REFRESH;
  std::string listing = "\n";
  for (const std::string& name : names) listing += name + "  ";
  listing += "\n";
  write_stderr(listing);
  return CC_REDISPLAY;
}

unsigned char cancel_line(EditLine*, int) { return CC_EOF; }

History* recalled() {
  static History* names = nullptr;
  if (names == nullptr) {
    names = history_init();
    HistEvent event;
    history(names, &event, H_SETSIZE, 1);
  }
  return names;
}

EditLine* editor() {
  static EditLine* instance = nullptr;
  if (instance == nullptr) {
    // The editor draws on standard error: standard output stays the
    // program's own dialogue.
    instance = el_init("zel_analyzer", stdin, stderr, stderr);
    if (instance == nullptr) return nullptr;
    el_set(instance, EL_EDITOR, "emacs");
    el_set(instance, EL_PROMPT, show_prompt);
    el_set(instance, EL_SIGNAL, 1);
    el_set(instance, EL_ADDFN, "zel-complete", "complete a file name", complete_file_name);
    el_set(instance, EL_BIND, "^I", "zel-complete", nullptr);
    // Ctrl-D cancels the dialog, as Escape does a system dialog: anywhere in
    // the line, whatever it holds.
    el_set(instance, EL_ADDFN, "zel-cancel", "cancel the file choice", cancel_line);
    el_set(instance, EL_BIND, "^D", "zel-cancel", nullptr);
    // The initial name, one Up away.
    el_set(instance, EL_HIST, history, recalled());
  }
  return instance;
}

}  // namespace

bool edit_terminal_line(std::string_view prompt, std::string_view recall, std::string_view start,
                        std::string* line) {
  EditLine* e = editor();
  if (e == nullptr) return false;
  prompt_text.assign(prompt);
  HistEvent event;
  history(recalled(), &event, H_CLEAR);
  if (!recall.empty()) history(recalled(), &event, H_ENTER, std::string(recall).c_str());
  if (!start.empty()) el_push(e, std::string(start).c_str());
  int count = 0;
  const char* text = el_gets(e, &count);
  if (text == nullptr || count <= 0) {
    // The cancel message is the program's, on a line of its own.
    write_stderr("\n");
    return false;
  }
  line->assign(text, static_cast<std::size_t>(count));
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  return true;
}

#else

bool edit_terminal_line(std::string_view prompt, std::string_view, std::string_view start,
                        std::string* line) {
  // Without an editor the reply to correct is shown, to be typed again.
  std::string shown(prompt);
  if (!start.empty()) {
    shown += "(was ";
    shown += start;
    shown += ") ";
  }
  write_stderr(shown);
  line->clear();
  for (;;) {
    char c;
    std::size_t got = 0;
    if (read_stdin(&c, 1, &got).failed() || got == 0) {
      if (!line->empty()) return true;
      write_stderr("\n");
      return false;
    }
    if (c == '\n') break;
    line->push_back(c);
  }
  return true;
}

#endif

}  // namespace platform
