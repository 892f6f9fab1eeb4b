// The file choice on Windows: the system's standard open and save dialogs.

#include <windows.h>

// After windows.h, which it needs.
#include <commdlg.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// The dialog's file buffer: the initial name in, the chosen path out, each
// ended by a NUL.
constexpr std::size_t dialog_buffer_size = 512;

// The filter list in the system's form: label and pattern, each ended by a
// NUL, and one more NUL after the last pair.
std::string filter_list(const file_choice& choice) {
  std::string list;
  for (const file_filter& filter : choice.filters) {
    list.append(filter.label);
    list.push_back('\0');
    list.append(filter.pattern);
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

}  // namespace

bool choose_file(const file_choice& choice, std::string* buffer) {
  // Filled with blanks behind the name, as a fixed text is; the dialog reads
  // up to the first NUL.
  char file[dialog_buffer_size];
  std::memset(file, ' ', sizeof file);
  const std::size_t initial = buffer->size() < sizeof file - 1 ? buffer->size() : sizeof file - 1;
  std::memcpy(file, buffer->data(), initial);
  file[initial] = '\0';

  const std::string filters = filter_list(choice);
  const std::string default_extension(choice.default_extension);
  char title[] = "";
  OPENFILENAMEA dialog = {};
  // The record's own size for the program as built: a 64-bit program's
  // dialog refuses the size of the 32-bit record, as if cancelled.
  dialog.lStructSize = sizeof(OPENFILENAMEA);
  dialog.hwndOwner = nullptr;
  dialog.hInstance = nullptr;
  dialog.lpstrFilter = filters.c_str();
  dialog.lpstrCustomFilter = nullptr;
  dialog.nMaxCustFilter = 0;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = static_cast<DWORD>(sizeof file);
  dialog.lpstrFileTitle = nullptr;
  dialog.nMaxFileTitle = 0;
  dialog.lpstrInitialDir = nullptr;
  dialog.lpstrTitle = title;
  // The path must exist: only a name in an existing folder is accepted.
  dialog.Flags = OFN_PATHMUSTEXIST;
  dialog.lpstrDefExt = default_extension.c_str();

  const BOOL chosen =
      choice.kind == dialog_kind::open ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
  // Cancelled and failed are alike: no file.
  if (!chosen) return false;
  const void* end = std::memchr(file, '\0', sizeof file);
  buffer->assign(
      file, end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - file) : 0);
  return true;
}

}  // namespace platform
