// File selection, the file checks and the file report.

#include "run/file_selection.h"

#include "io/console_input.h"
#include "io/console_line.h"
#include "io/console_output.h"
#include "io/program_end.h"
#include "platform/platform.h"
#include "run/file_paths.h"

namespace {

constexpr platform::file_filter zel_filters[] = {
    {"Zelnode (*.zel)", "*.zel"},
    {"Text Files (*.txt)", "*.txt"},
    {"All Files (*.*)", "*.*"},
};
constexpr platform::file_filter distance_filters[] = {
    {"Distance to Nearest Grid Point (*.ngdbin)", "*.ngdbin"},
    {"All Files (*.*)", "*.*"},
};
constexpr platform::file_filter index_filters[] = {
    {"Index of Nearest Grid Point (*.ngibin)", "*.ngibin"},
    {"All Files (*.*)", "*.*"},
};
// Given to every dialog alike, the open and both saves, for a name typed without an extension.
constexpr std::string_view default_extension = "txt";

// Writes each line on the default output and ends the program without a pause.
[[noreturn]] void end_with(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    write_free_line(output_channel::default_output, {text_item(line)});
  }
  end_program();
}

// One dialog; *buffer carries the chosen path on into the next dialog.
std::string choose(platform::dialog_kind kind, std::span<const platform::file_filter> filters,
                   std::string_view cancelled, std::string* buffer) {
  // A dialog that chooses nothing ends the run with its own line; a path over 256 characters ends
  // it too, since the checks would see only its first 256.
  if (!platform::choose_file({kind, filters, default_extension}, buffer)) end_with({cancelled});
  if (buffer->size() > max_path_length) {
    end_with({"File name too long --- Execution terminated."});
  }
  return *buffer;
}

// Reports an existing result file and ends; the name is shown trimmed of blanks, and whether to
// pause is the caller's choice.
[[noreturn]] void report_existing(const std::string& name, bool pause) {
  std::string line = "  File ";
  line += trim_blanks(name);
  write_free_line(output_channel::default_output, {text_item(line)});
  write_free_line(output_channel::default_output, {text_item("    already exist.")});
  write_free_line(output_channel::default_output, {text_item(" Execution aborted.")});
  if (pause) pause_program();
  end_program();
}

}  // namespace

void check_home_dir() {
  std::string directory;
  // The directory found is not kept; only whether the system reports one matters.
  if (!platform::current_directory(&directory)) {
    end_with({"*** Could'nt get home directory ***", "***     Execution terminated    ***"});
  }
}

run_files choose_files() {
  // One buffer for all three dialogs: it starts empty, so an empty reply to the ZEL dialog chooses
  // nothing, and each later dialog is offered the path chosen before it, /w/grid.zel for the
  // distance file after that ZEL file.
  std::string buffer;
  run_files files;
  files.zel = choose(platform::dialog_kind::open, zel_filters,
                     "No zel file specified --- Execution terminated.", &buffer);
  files.distances = choose(platform::dialog_kind::save, distance_filters,
                           "No save file specified --- Execution terminated.", &buffer);
  files.indices = choose(platform::dialog_kind::save, index_filters,
                         "No save file specified --- Execution terminated.", &buffer);
  return files;
}

void check_files(const run_files& files) {
  // The blank line comes before any check, so it appears even when a check ends the run.
  write_free_line(output_channel::default_output);
  // The ZEL file is checked first; a missing one ends the run before either result file is looked
  // at.
  if (!name_exists(files.zel)) end_with({"  Data file not exist --- Execution aborted."});
  // An existing distance file may be the result of a long run: the pause
  // keeps the console window open so that the user reads why nothing ran.
  if (name_exists(files.distances)) report_existing(files.distances, true);
  // At most one existing result file is reported, since report_existing does not return.
  if (name_exists(files.indices)) report_existing(files.indices, false);
}

void write_file_report(const run_files& files) {
  // A path whose absolute form is 260 characters or more shows as an empty name.
  const std::string zel = display_name(split_file_name(files.zel));
  const std::string distances = display_name(split_file_name(files.distances));
  const std::string indices = display_name(split_file_name(files.indices));
  write_free_line(output_channel::message);
  write_free_line(output_channel::message, {text_item("source  :  ZEL file = "), text_item(zel)});
  write_free_line(output_channel::message,
                  {text_item("result 1:  NGD file = "), text_item(distances)});
  write_free_line(output_channel::message,
                  {text_item("result 2:  NDI file = "), text_item(indices)});
  write_free_line(output_channel::message);
}
