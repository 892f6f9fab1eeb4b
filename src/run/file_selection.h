// From the banner to the reading of the grid points: the current-directory
// check, the three file dialogs, the file checks and the file report. Every
// failure here ends the program at once with its own lines; nothing is
// opened, created or changed.

#ifndef ZEL_RUN_FILE_SELECTION_H
#define ZEL_RUN_FILE_SELECTION_H

#include <string>

// The three names a run works with, each the full path chosen in its dialog.
struct run_files {
  std::string zel;
  std::string distances;  // NGD, .ngdbin
  std::string indices;    // NDI, .ngibin
};

// The longest chosen path the run accepts: the file checks and the opens
// look at no more than this many characters, so a longer path would name
// another file than the one chosen.
constexpr std::size_t max_path_length = 256;

// Checks that the system reports a current directory (the working
// directory, not the user's home folder, whatever the name says); returns
// only when it does, and ends the program with its two lines otherwise.
void check_home_dir();

// The three dialogs in order, each starting from the path chosen in the one
// before. Returns only when all three chose a file.
run_files choose_files();

// Returns only when the ZEL file exists and neither result file does.
void check_files(const run_files& files);

// The file report on the message channel: each file's name and extension.
void write_file_report(const run_files& files);

#endif  // ZEL_RUN_FILE_SELECTION_H
