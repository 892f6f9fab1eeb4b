// placeholder: being written
#include "run/run_sequence.h"
#include <cstdlib>
void show_title() {}
void run_sequence() { std::abort(); }
