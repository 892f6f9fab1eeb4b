#include "model/free_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/text_source.h"
#include "platform/platform_fake.h"
#include "tests/test_bytes.h"
#include "tests/test_state.h"

namespace {

using namespace std::string_literals;

const char* name_of(read_status status) {
  switch (status) {
    case read_status::ok:
      return "ok";
    case read_status::invalid_value:
      return "invalid_value";
    case read_status::conversion_error:
      return "conversion_error";
    case read_status::quoted_text:
      return "quoted_text";
    case read_status::end_of_input:
      return "end_of_input";
    case read_status::read_error:
      return "read_error";
  }
  return "?";
}

// Text delivered as standard input in blocks of at most block_size bytes:
// with small blocks every value straddles buffer edges.
text_source source_over(const std::string& text, std::size_t block_size = 1 << 16) {
  reset_test_state();
  platform::fake().stdin_script = text;
  return stdin_source(block_size);
}

// Shows control bytes in failure messages.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out.size() > 80 ? out.substr(0, 80) + "..." : out;
}

constexpr float untouched = 77.0f;  // what a field holds before the read
constexpr float denorm_min = std::numeric_limits<float>::denorm_min();
constexpr float float_max = std::numeric_limits<float>::max();

struct real_case {
  std::string text;
  read_status status;
  std::vector<float> fields;  // the field count, and on success what they hold
};

read_status read_reals(const std::string& text, std::size_t block_size,
                       std::vector<float>* fields) {
  text_source source = source_over(text, block_size);
  fields->assign(fields->size(), untouched);
  return read_real_fields(source, fields->data(), static_cast<int>(fields->size()));
}

void check_real_cases(const std::vector<real_case>& cases) {
  for (std::size_t block_size : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
    for (const real_case& c : cases) {
      SCOPED_TRACE("\"" + printable(c.text) + "\" in blocks of " + std::to_string(block_size));
      std::vector<float> fields(c.fields.size());
      const read_status status = read_reals(c.text, block_size, &fields);
      ASSERT_STREQ(name_of(c.status), name_of(status));
      if (status != read_status::ok) continue;
      for (std::size_t k = 0; k < fields.size(); ++k) {
        EXPECT_EQ(bits_of(c.fields[k]), bits_of(fields[k]))
            << "field " << k + 1 << ": " << fields[k] << " wanted " << c.fields[k];
      }
    }
  }
}

constexpr read_status ok = read_status::ok;
constexpr read_status invalid = read_status::invalid_value;
constexpr read_status too_large = read_status::conversion_error;
constexpr read_status quoted = read_status::quoted_text;
constexpr read_status ended = read_status::end_of_input;

// A failing case: the field count is all that matters.
const std::vector<float> one = {0.0f};

TEST(FreeFormat, RealForms) {
  check_real_cases({
      {"45", ok, {45}},
      {"-12.5", ok, {-12.5f}},
      {".5", ok, {0.5f}},
      {"7.", ok, {7}},
      {"+3", ok, {3}},
      {"-0", ok, {-0.0f}},
      {"0.1", ok, {0.1f}},
      {"123.456", ok, {123.456f}},
      {"1.5E2", ok, {150}},
      {"1.5d2", ok, {150}},
      {"1.5Q+2", ok, {150}},
      {"1.5q-2", ok, {0.015f}},
      {"1.5-3", ok, {0.0015f}},
      {"1.5+2", ok, {150}},
      {"2E", ok, {2}},
      {"-2d", ok, {-2}},
      {"00000000000000000000000000000000000012.5", ok, {12.5f}},
      {"0.00000000000000000000000000000000000000000000000000125E50", ok, {0.125f}},
      {"1E0000000000000000000000000000001", ok, {10}},
      {"0E99999999999999", ok, {0}},
      {"T", ok, {-1}},
      {"t", ok, {-1}},
      {"f", ok, {0}},
      {".TRUE.", ok, {-1}},
      {".false.", ok, {0}},
      {"Tx,5", ok, {-1, 5}},  // the rest of a truth value is not looked at
      {"Fzz/", ok, {0, untouched}},
  });
}

TEST(FreeFormat, RealsRoundCorrectly) {
  const std::string tie = "1.000000059604644775390625";  // 1 + 2^-24, halfway
  const std::string zeros(900, '0');
  check_real_cases({
      // Halfway cases go to the even neighbour.
      {"16777217", ok, {16777216.0f}},
      {"16777219", ok, {16777220.0f}},
      {tie, ok, {1.0f}},
      {"1.000000178813934326171875", ok, {0x1.000004p0f}},  // 1 + 3 * 2^-24
      {tie + "1", ok, {0x1.000002p0f}},
      // Too many digits, or too large a power of ten, for one exact operation.
      {"1677721.7", ok, {1677721.7f}},
      {"16777217E-12", ok, {16777217E-12f}},
      {"7E-13", ok, {7E-13f}},
      {"3E17", ok, {3E17f}},
      // A tie only after rounding to double first: the true value is above it.
      {"1.000000059604644776257986737988403547205962240695953369140625", ok, {0x1.000002p0f}},
      // The deciding digit lies beyond the digits that are kept.
      {tie + zeros, ok, {1.0f}},
      {tie + zeros + "1", ok, {0x1.000002p0f}},
      // The top: 2^128 - 2^103 is halfway between the largest float and 2^128.
      {"3.4028235E38", ok, {float_max}},
      {"340282356779733661637539395458142568447", ok, {float_max}},
      {"340282356779733661637539395458142568448", too_large, one},
      {"3.5E38", too_large, one},
      {"1E39", too_large, one},
      {"-1D39", too_large, one},
      {"1E99999999999999999999", too_large, one},
      // The bottom: subnormals, then zero, never an error.
      {"1E-40", ok, {1e-40f}},
      {"1.4E-45", ok, {denorm_min}},
      {"7.1E-46", ok, {denorm_min}},
      {"7E-46", ok, {0}},  // just below half the least subnormal
      {"1E-50", ok, {0}},
      {"-1E-50", ok, {-0.0f}},
      {"1E-99999999999999999999", ok, {0}},
  });
}

TEST(FreeFormat, InvalidValues) {
  check_real_cases({
      {"1.5E3.0", invalid, one}, {"1-2-3", invalid, one},
      {"1-5E3", invalid, one},   {"--5", invalid, one},
      {"5+", invalid, one},      {"1E+", invalid, one},
      {"1e-", invalid, one},     {"E5", invalid, one},
      {"x", invalid, one},       {"-", invalid, one},
      {".", invalid, one},       {"+.", invalid, one},
      {"1..2", invalid, one},    {"1E5E5", invalid, one},
      {"1e-+5", invalid, one},   {".e5", invalid, one},
      {"5x", invalid, one},      {"-T", invalid, one},
      {"(1,2)", invalid, one},   {")", invalid, one},
      {"5)", invalid, {0, 0}},   {"\0"s, invalid, one},
      {"1\0"s, invalid, one},    {"1 2x", invalid, {0, 0}},
      {"'5'", quoted, one},      {"\"5\"", quoted, one},
      {" 'it''s'", quoted, one}, {"'never closed", quoted, one},
  });
}

TEST(FreeFormat, SeparatorsNullsAndLines) {
  const float u = untouched;
  check_real_cases({
      {"10 20 30 40 0.5", ok, {10, 20, 30, 40, 0.5f}},
      {"1,2\t3 , 4", ok, {1, 2, 3, 4}},
      {"1,,2", ok, {1, u, 2}},
      {"1, ,2", ok, {1, u, 2}},
      {",5", ok, {u, 5}},
      {",,,", ok, {u, u, u}},
      {"5,\n,6", ok, {5, u, 6}},  // comma at both line ends: one null
      {"5\n,6", ok, {5, 6}},
      {"\n \t\r\n\n  7", ok, {7}},
      {"10 20\n30\n\n40 0.5", ok, {10, 20, 30, 40, 0.5f}},
      {"1 2 abc", ok, {1, 2}},  // beyond the fields: never examined
      {"5)", ok, {5}},
      // CR: a blank, except directly after a number, where only the CR of
      // a CR LF line end may follow; at the end of the input no LF follows.
      {"5\r\n6", ok, {5, 6}},
      {"5\r\n", ok, {5}},
      {"5 \r 6", ok, {5, 6}},
      {"5 \r", ok, {5}},
      {"T\r5", ok, {-1, 5}},
      {"5\r 6", invalid, {0, 0}},
      {"5\r\r\n", invalid, one},
      {"5\r", invalid, one},
      {"1.5E2\r", invalid, one},
      {"5\r6\r", invalid, {0, 0}},  // CR alone ends no line
      // Slash: the fields not yet served keep their values.
      {"1 / 2", ok, {1, u, u}},
      {"/", ok, {u}},
      {"5/", ok, {5, u}},
      {"1,/", ok, {1, u, u}},
      // The end of the input.
      {"", ended, one},
      {"\n  \n\t\n", ended, one},
      {"1 2", ended, {0, 0, 0}},
      {"1,", ended, {0, 0, 0}},
      {"\x1A", ended, one},
      {"\x1A\n5", ended, one},
      {"\x1A\r\n5", ended, one},
      {"1\n\x1A\n2", ended, {0, 0}},
      {"\x1A"
       "5",
       invalid, one},  // not alone on its line: an invalid byte
      {" \x1A", invalid, one},
  });
}

TEST(FreeFormat, RepeatCounts) {
  const float u = untouched;
  check_real_cases({
      {"5*45", ok, {45, 45, 45, 45, 45}},
      {"4*0 0.5", ok, {0, 0, 0, 0, 0.5f}},
      {"2*,30,40,0.5", ok, {u, u, 30, 40, 0.5f}},  // the comma belongs to 2*
      {"2*,,7", ok, {u, u, u, 7}},
      {"2* ,7", ok, {u, u, 7}},
      {"3*\n8", ok, {u, u, u, 8}},
      {"3*\r5", ok, {u, u, u, 5}},
      {"3*/", ok, {u, u, u, u}},
      {"3*1 2", ok, {1, 1}},  // copies beyond the read are dropped
      {"03*T", ok, {-1, -1, -1}},
      {"2000000000*1.5", ok, {1.5f, 1.5f, 1.5f}},
      {"2147483647*", ok, {u, u, u}},
      {"2147483648*1", too_large, one},
      {"0*5", invalid, one},
      {"+2*5", invalid, one},
      {"-2*5", invalid, one},
      {"2.5*1", invalid, one},
      {"2e1*5", invalid, one},
      {"*5", invalid, one},
      {"3*2*5", invalid, one},
      {"3*)", invalid, {0, 0, 0, 0}},
      {"3*'a'", quoted, one},
      {"2*1E39", too_large, one},
  });
}

TEST(FreeFormat, IntegerFields) {
  constexpr std::int32_t u = 777;
  static const struct {
    const char* text;
    read_status status;
    std::vector<std::int32_t> fields;
  } cases[] = {
      {"12", ok, {12}},
      {"12 13", ok, {12}},
      {"0000000000000000000042", ok, {42}},
      {"-2147483648", ok, {INT32_MIN}},
      {"2147483647", ok, {INT32_MAX}},
      // Real forms: the nearest double, truncated toward zero.
      {"12.9", ok, {12}},
      {"-3.7", ok, {-3}},
      {"1e2", ok, {100}},
      {"1.5-1", ok, {0}},
      {"-0.5", ok, {0}},
      {"1e-999999", ok, {0}},
      {"2147483647.9", ok, {INT32_MAX}},
      {"-2147483648.9", ok, {INT32_MIN}},
      {"T", ok, {-1}},
      {".f", ok, {0}},
      {",", ok, {u}},
      {"3*7", ok, {7, 7}},
      {"2147483648", too_large, {0}},
      {"-2147483649", too_large, {0}},
      {"99999999999999999999", too_large, {0}},
      {"2147483648.5", too_large, {0}},
      {"2147483647.99999999999", too_large, {0}},  // its nearest double is 2^31
      {"1E10", too_large, {0}},
      {"5+", invalid, {0}},
      {"abc", invalid, {0}},
      {"'3'", quoted, {0}},
      {"", ended, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    text_source source = source_over(c.text, 2);
    std::vector<std::int32_t> fields(c.fields.size(), u);
    const read_status status =
        read_integer_fields(source, fields.data(), static_cast<int>(fields.size()));
    ASSERT_STREQ(name_of(c.status), name_of(status));
    if (status == read_status::ok) {
      EXPECT_EQ(c.fields, fields);
    }
  }
}

TEST(FreeFormat, EachReadStartsOnANewLine) {
  text_source source = source_over("1 2 3\n4 / 5\n\n6\n");
  float a = 0;
  float pair[2] = {0, -9};
  ASSERT_EQ(read_status::ok, read_real_fields(source, &a, 1));
  EXPECT_EQ(1.0f, a);
  ASSERT_EQ(read_status::ok, read_real_fields(source, pair, 2));
  EXPECT_EQ(4.0f, pair[0]);
  EXPECT_EQ(-9.0f, pair[1]);
  ASSERT_EQ(read_status::ok, read_real_fields(source, &a, 1));
  EXPECT_EQ(6.0f, a);
  EXPECT_EQ(read_status::end_of_input, read_real_fields(source, &a, 1));
}

TEST(FreeFormat, ReadAfterTheLastValueSeesTheEnd) {
  // The last value runs into the end of the input, which has no line end:
  // the next read must find the end, not the bytes of an earlier, longer
  // block still lying in the buffer (here "0" and "20" after the 3).
  for (std::size_t block_size : {std::size_t{3}, std::size_t{1} << 16}) {
    SCOPED_TRACE(block_size);
    text_source source = source_over("10 20\n3", block_size);
    float value = untouched;
    ASSERT_EQ(read_status::ok, read_real_fields(source, &value, 1));
    EXPECT_EQ(10.0f, value);
    ASSERT_EQ(read_status::ok, read_real_fields(source, &value, 1));
    EXPECT_EQ(3.0f, value);
    EXPECT_STREQ("end_of_input", name_of(read_real_fields(source, &value, 1)));
    EXPECT_STREQ("end_of_input", name_of(read_real_fields(source, &value, 1)));
    EXPECT_EQ(3.0f, value);
  }
}

TEST(FreeFormat, ReportsReadFailure) {
  // The system fails once the text is used up: a value cut there, or a
  // read left short, is no success.
  static const struct {
    const char* text;
    int count;
  } cases[] = {{"", 1}, {"1 2", 3}, {"1 2", 2}, {"5\r", 1}, {"3*", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.text));
    text_source source = source_over(c.text);
    platform::fake().stdin_error = platform::fake_io_error;
    float fields[3];
    EXPECT_EQ(read_status::read_error, read_real_fields(source, fields, c.count));
    EXPECT_EQ(platform::fake_io_error, source.error.code);
  }
}

TEST(FreeFormat, HugeValuesStayBounded) {
  // Millions of digits, blanks or exponent digits, none of it kept whole.
  const std::string millions(5'000'000, '0');
  static const struct {
    std::string text;
    read_status status;
    float value;
  } cases[] = {
      {"0." + std::string(3'000'000, '3'), ok, 0x1.555556p-2f},  // 1/3
      {"1." + millions, ok, 1.0f},
      {"1" + millions + "E-4999990", ok, 1e10f},
      {"0." + millions + "1E5000001", ok, 1.0f},
      {"0." + millions + "1", ok, 0.0f},
      {"1" + millions, too_large, 0},
      {std::string(4'000'000, ' ') + "5", ok, 5},
      {std::string(2'000'000, '\n') + "5", ok, 5},
      {"1E1" + millions, too_large, 0},
      {"1E-1" + millions, ok, 0},
      {"1E" + millions + "1", ok, 10},
      {"5 " + std::string(5'000'000, 'x') + "\n6", ok, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.text));
    text_source source = source_over(c.text);
    float value = untouched;
    ASSERT_STREQ(name_of(c.status), name_of(read_real_fields(source, &value, 1)));
    if (c.status == read_status::ok) {
      EXPECT_EQ(bits_of(c.value), bits_of(value));
    }
  }

  text_source source = source_over(std::string(3'000'000, '0') + "7");
  std::int32_t count = 0;
  ASSERT_EQ(read_status::ok, read_integer_fields(source, &count, 1));
  EXPECT_EQ(7, count);
}

}  // namespace
