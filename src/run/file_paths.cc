// Names of files: absolute forms, the existence test, the display name.

#include "run/file_paths.h"

#include <vector>

#include "console/console_line.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t checked_name_length = 256;
constexpr std::size_t split_input_length = 260;
constexpr std::size_t split_absolute_limit = 259;
constexpr std::size_t part_limit = 255;

std::string_view trim_right(std::string_view text, std::string_view drop) {
  std::size_t end = text.find_last_not_of(drop);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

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
  if (result.empty()) result.push_back('/');
  // A trailing slash says the name is a folder; keep it, as the system does.
  if (!name.empty() && name.back() == '/' && result != "/") result += '/';
  return result;
}

bool full_path_name(std::string_view name, std::string* full) {
  std::string directory;
  if (!platform::current_directory(&directory)) return false;
  *full = absolute_path(directory, name);
  return true;
}

bool name_exists(std::string_view name) {
  std::string_view checked = name.substr(0, checked_name_length);
  std::size_t begin = checked.find_first_not_of(' ');
  checked = begin == std::string_view::npos ? std::string_view() : checked.substr(begin);
  checked = trim_right(checked, std::string_view(" \0", 2));
  if (checked.empty()) return false;
  std::string tested(checked);
  std::string full;
  if (full_path_name(checked, &full) && full.size() <= checked_name_length) tested = full;
  return platform::entry_exists(tested);
}

name_parts split_file_name(std::string_view path) {
  std::string_view given = trim_right(path.substr(0, split_input_length), " ");
  std::string full;
  if (given.empty() || !full_path_name(given, &full) || full.size() > split_absolute_limit) {
    return {};
  }
  std::string_view rest = full;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);  // a drive letter
  // The last separator ends the folder, and the last dot after it starts the
  // extension. Both separators count: a name may come from either system.
  std::size_t separator = rest.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? rest : rest.substr(separator + 1);
  std::size_t dot = name.rfind('.');
  name_parts parts;
  if (dot == std::string_view::npos) {
    parts.name.assign(name.substr(0, part_limit));
  } else {
    parts.name.assign(name.substr(0, dot).substr(0, part_limit));
    parts.extension.assign(name.substr(dot).substr(0, part_limit));
  }
  return parts;
}

std::string display_name(const name_parts& parts) {
  std::string shown(trim_right(parts.name, " "));
  shown += trim_right(parts.extension, " ");
  return shown;
}
