// Free-format input: how numbers are read from text, in the ZEL file and in
// the reply to the threshold prompt.
//
// A read asks for a fixed list of fields, starts at the beginning of the
// next unused line, takes values line after line until every field is served
// (by a value, a null value or a slash) and skips the rest of its last line.
// Lines end at LF (a CR directly before it is not part of the line); a line
// holding the single byte 0x1A is the end of the input. Values are separated
// by blanks, tabs, a comma or a line end; further commas are null values that
// leave their field as it was; r*v repeats v, r* gives r null values; a slash
// ends the read. Reals accept E, D or Q exponents in either case, a signed
// exponent without letter (1.5-3), and a letter without digits (2E = 2.0);
// they are rounded correctly to the nearest 32-bit float. Truth values (T, F,
// .TRUE., ...) give -1 and 0.
//
// Choices where the rules leave room: a CR directly after a number is
// allowed only as the CR of a CR LF line end, so one as the very last byte
// of the input makes the number invalid; a repeat count of zero or with a
// sign is an invalid value, one beyond the 32-bit range a conversion
// error; an opening parenthesis where a value should start is invalid, as
// a closing one is; quoted text is reported as soon as its opening mark is
// seen.
// Memory and time stay bounded on any input: a value of any length is
// read in one pass, keeping only the digits that can affect its rounding.

#ifndef ZEL_MODEL_FREE_FORMAT_H
#define ZEL_MODEL_FREE_FORMAT_H

#include <cstdint>

#include "model/text_source.h"

enum class read_status {
  ok,
  invalid_value,     // wrong characters, a sign alone, ')' where a value should start
  conversion_error,  // too large for the field's type
  quoted_text,       // quoted text where a number is wanted
  end_of_input,      // the input ended before every field was served
  read_error,        // the system failed to read (source.error holds the code)
};

// Both readers start at the beginning of a line and, on success, leave the
// source at the beginning of the line after the last one used. A count of
// zero or less reads nothing and skips one line.

// Reads count integer fields into targets[0 .. count-1]. A field that gets a
// null value, or that a slash leaves unserved, keeps its value. A real form
// (12.9, 1e2) is truncated toward zero; truth values give -1 and 0.
read_status read_integer_fields(text_source& source, std::int32_t* targets, int count);

// Reads count real fields into targets[0 .. count-1], with the same rules;
// truth values give -1.0 and 0.0.
read_status read_real_fields(text_source& source, float* targets, int count);

// The same read of count real fields, for a line held in memory that serves
// every field with a plain number: line is the line's first byte and end
// one past its LF, or the end of the input for a last line without one.
// True when the line is of that kind; targets then hold what
// read_real_fields would have read from it. False for every other line
// (null values, repeats, slashes, truth values, fields left for the next
// line, anything invalid), which the full reader must read; targets may
// then have been changed.
bool read_plain_line(const char* line, const char* end, float* targets, int count);

#endif  // ZEL_MODEL_FREE_FORMAT_H
