// The program as it would be with the plain exhaustive search and one
// system call per 4-byte record: the yardstick of the benchmark, and the
// reference its results are checked against.

#include "platform/platform.h"
#include "run/run_sequence.h"

int main() {
  platform::start_process();
  run_settings settings;
  settings.reference_search = true;
  settings.result_buffer = 0;
  run_sequence(settings);
}
