// placeholder: being written
#include "console/program_end.h"
#include <cstdlib>
void pause_program() { std::abort(); }
void end_program() { std::abort(); }
void io_error_exit(int, int, std::string_view, platform::os_error) { std::abort(); }
