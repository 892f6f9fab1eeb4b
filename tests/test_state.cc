// The reset of the unit tests' shared state.

#include "tests/test_state.h"

#include "io/console_input.h"
#include "io/open_units.h"
#include "platform/platform_fake.h"

void reset_test_state() {
  platform::reset_fake();
  reset_open_units();
  reset_console_input();
}
