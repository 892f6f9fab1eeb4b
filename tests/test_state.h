// The one reset of everything the unit tests share with the code under
// test: the platform's stand-in, the table of open units with the console,
// the console's input source and the search's choice of vector unit.

#ifndef ZEL_TESTS_TEST_STATE_H
#define ZEL_TESTS_TEST_STATE_H

// Every fixture calls this first: each test starts as the program does.
void reset_test_state();

// The search's kernel back on the widest vector unit the processor has, as
// the program starts with it.
void use_widest_vector_unit();

#endif  // ZEL_TESTS_TEST_STATE_H
