// The console input channel: standard input, read through one buffered
// source that the threshold reply and the pause share, so that a line read
// ahead by one is never lost to the next.

#ifndef ZEL_IO_CONSOLE_INPUT_H
#define ZEL_IO_CONSOLE_INPUT_H

#include "model/text_source.h"

constexpr int console_input_number = 5;
constexpr const char* console_input_name = "CONIN$";

// The shared source of standard input.
text_source& console_source();

// Program start and every test fixture: a fresh, empty source.
void reset_console_input();

// Reads one value under the free-format rules into *target; a null value or
// a slash leaves it as it was, T gives -1.0 and F 0.0. Every failure ends the
// program with channel 5 and CONIN$: 59 invalid value, 64 conversion error
// or quoted text, 24 end of input, 39 read failure.
void read_free_real(float* target);

// Writes the pause notice and reads one line from standard input (at most
// 1024 bytes): Enter alone, or the end of input, ends the pause; anything
// else runs as a command and the pause begins again.
void pause_program();

#endif  // ZEL_IO_CONSOLE_INPUT_H
