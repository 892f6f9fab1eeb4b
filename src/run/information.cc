// --help and --version.

#include "run/information.h"

#include <string_view>

#include "platform/platform.h"

#ifndef ZEL_VERSION
#error "ZEL_VERSION must be defined by the build"
#endif

namespace {

// A raw string, so the example's quotes, backslash and percent sign are written as they stand.
constexpr std::string_view usage =
    R"(Usage: zel_analyzer [--help | --version]
Finds, for every grid point of a ZEL file (stress states given by the trend
and plunge of their sigma-1 and sigma-3 axes and their stress ratio), every
other grid point whose stress difference is below a threshold, and writes
them, nearest first, into two binary result files: the distances (.ngdbin)
and the neighbours' indices (.ngibin).

The program takes no arguments. It asks for the ZEL file, the two result
files and the threshold: in the system's file dialogs on Windows, at a
prompt with line editing on a terminal, or one line each from standard
input, as in
  printf '%s\n' grid.zel run.ngdbin run.ngibin 0.2 '' | zel_analyzer
It pauses before it ends; Enter alone continues.

See zel_analyzer(1) for the dialogue, the files and the exit statuses, and
zel_inspect(1) for checking and reading the result files.
)";

}  // namespace

void answer_information_request(int argc, const char* const* argv) {
  // Only the first argument is looked at; with none, or any other first argument, this returns and
  // the run goes on.
  if (argc < 2) return;
  const std::string_view first = argv[1];
  if (first == "--help") {
    platform::write_stdout(usage);
  } else if (first == "--version") {
    // ZEL_VERSION is joined to the literals around it, so the build must define it as a string
    // literal.
    platform::write_stdout("zel_analyzer " ZEL_VERSION "\n");
  } else {
    return;
  }
  // Either answer ends the process here with status 0; nothing else of the run happens.
  platform::exit_process(0);
}
