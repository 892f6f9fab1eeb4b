// The reset of the unit tests' shared state.

#include "tests/test_state.h"

#include "io/console_input.h"
#include "io/open_units.h"
#include "platform/platform_fake.h"
#include "search/distance_kernel.h"

void reset_test_state() {
  platform::reset_fake();
  reset_open_units();
  reset_console_input();
  use_widest_vector_unit();
}

void use_widest_vector_unit() {
  for (vector_unit_kind kind : {vector_unit_kind::avx512, vector_unit_kind::avx2,
                                vector_unit_kind::sse2, vector_unit_kind::plain}) {
    if (use_vector_unit(kind)) return;
  }
}
