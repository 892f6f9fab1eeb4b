// zel_inspect: the command line handed to run_inspector.

#include <string>
#include <vector>

#include "inspect/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::exit_process(run_inspector(args));
}
