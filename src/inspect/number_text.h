// Numbers as the inspector prints them. A distance is written in the
// shortest form that reads back as the same 32-bit float, so that every
// printed value recovers the stored bits exactly.

#ifndef ZEL_INSPECT_NUMBER_TEXT_H
#define ZEL_INSPECT_NUMBER_TEXT_H

#include <cstdint>
#include <string>

// Room for any value put_float or put_integer writes.
constexpr int number_text_room = 32;

// Writes value at out and returns the end: "0.25", "0.099999994", "1e-05",
// "-0", "nan". No terminating NUL.
char* put_float(char* out, float value);
char* put_integer(char* out, std::int64_t value);

std::string float_text(float value);

// The shortest form that reads back as the same double ("3", "7.5",
// "0.6000000000000001"): a weighted density, exactly.
std::string double_text(double value);

// A value for people, not for reading back: at most `digits` significant
// digits ("0.03", "12.5").
std::string rounded_text(double value, int digits);

// value with `decimals` digits after the point ("8.23").
std::string fixed_text(double value, int decimals);

// Parses a whole decimal number without sign, as typed on the command
// line; false for anything else or a value above limit.
bool parse_count(const std::string& text, std::int64_t limit, std::int64_t* value);

#endif  // ZEL_INSPECT_NUMBER_TEXT_H
