#include "platform/platform.h"
#include "run/run_sequence.h"

int main() {
  platform::start_process();
  run_sequence();
}
