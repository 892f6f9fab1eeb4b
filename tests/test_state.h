// The one reset of everything the unit tests share with the code under
// test: the platform's stand-in, the table of open units with the console,
// the console's input source and the search's choice of vector unit.

#ifndef ZEL_TESTS_TEST_STATE_H
#define ZEL_TESTS_TEST_STATE_H

#include <string>
#include <string_view>

#include "platform/platform_fake.h"

// Every fixture calls this first: each test starts as the program does.
void reset_test_state();

// The status with which action ends the program through the stand-in's
// exit_process; -1 when it returns.
template <typename Action>
int exit_status_of(Action action) {
  try {
    action();
  } catch (const platform::fake_exit& end) {
    return end.status;
  }
  return -1;
}

// The search's kernel back on the widest vector unit the processor has, as
// the program starts with it.
void use_widest_vector_unit();

// A new, empty folder of the test's own under the system's folder for
// temporary files, named after stem; empty when none could be made.
std::string make_temp_folder(std::string_view stem);

#endif  // ZEL_TESTS_TEST_STATE_H
