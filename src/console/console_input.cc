// placeholder: being written
#include "console/console_input.h"
#include <cstdlib>
void read_free_real(float*) { std::abort(); }
bool read_console_line(std::string*) { std::abort(); }
void reset_console_input() {}
