// Names of files: the existence test and the display name.

#include "run/file_paths.h"

#include "platform/platform.h"

namespace {

constexpr std::size_t checked_name_length = 256;
constexpr std::size_t split_input_length = 260;
constexpr std::size_t split_absolute_limit = 259;
constexpr std::size_t part_limit = 255;

// Drops the trailing characters found in drop; text made of nothing else gives an empty view.
std::string_view trim_right(std::string_view text, std::string_view drop) {
  std::size_t end = text.find_last_not_of(drop);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

bool name_exists(std::string_view name) {
  std::string_view checked = name.substr(0, checked_name_length);
  std::size_t begin = checked.find_first_not_of(' ');
  checked = begin == std::string_view::npos ? std::string_view() : checked.substr(begin);
  // The explicit length keeps the NUL in the drop set; the literal alone would end at it and leave
  // only the blank.
  checked = trim_right(checked, std::string_view(" \0", 2));
  if (checked.empty()) return false;
  std::string tested(checked);
  std::string full;
  // When no absolute form is found, or it exceeds 256 characters, the trimmed name as given is
  // tested.
  if (platform::full_path_name(checked, &full) && full.size() <= checked_name_length) tested = full;
  return platform::entry_exists(tested);
}

name_parts split_file_name(std::string_view path) {
  // The path is cut to 260 characters before its trailing blanks go, so padding past that is never
  // seen.
  std::string_view given = trim_right(path.substr(0, split_input_length), " ");
  std::string full;
  if (given.empty() || !platform::full_path_name(given, &full) ||
      full.size() > split_absolute_limit) {
    return {};
  }
  const platform::name_bounds bounds = platform::locate_file_name(full);
  const std::string_view whole = full;
  // "/w/a.b.zel" gives name "a.b" and extension ".zel"; each part is then cut to 255 characters.
  const std::string_view name = whole.substr(bounds.name, bounds.extension - bounds.name);
  const std::string_view extension = whole.substr(bounds.extension);
  name_parts parts;
  parts.name.assign(name.substr(0, part_limit));
  parts.extension.assign(extension.substr(0, part_limit));
  return parts;
}

std::string display_name(const name_parts& parts) {
  // Each part loses its trailing blanks separately: "run " and ".zel" show as "run.zel".
  std::string shown(trim_right(parts.name, " "));
  shown += trim_right(parts.extension, " ");
  return shown;
}
