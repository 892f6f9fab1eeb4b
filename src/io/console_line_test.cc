// Console line rendering, byte for byte.

#include "io/console_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Fields are 12 characters wide, so even the most negative 32-bit value keeps a blank in front.
TEST(ConsoleLine, RendersIntegerItems) {
  static const struct {
    std::int32_t value;
    const char* field;
  } cases[] = {
      {0, "           0"},
      {-5, "          -5"},
      {52345, "       52345"},
      {2147483647, "  2147483647"},
      {-2147483647 - 1, " -2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.field, render_integer_item(c.value));
  }
}

// 9999999 stays fixed, its point last because all 7 digits come before it; 10000000 takes the
// exponent form; 0.099999994 rounds to 7 digits below 0.1, so it too takes the exponent form, with
// 8 digits.
TEST(ConsoleLine, RendersRealItems) {
  static const struct {
    float value;
    const char* field;
  } cases[] = {
      {2.0f, "   2.000000    "},
      {1.5f, "   1.500000    "},
      {0.1f, "  0.1000000    "},
      {0.05f, "  5.0000001E-02"},  // the float's exact value, not the decimal 0.05
      {0.0f, "  0.0000000E+00"},
      {-0.0f, "  0.0000000E+00"},
      {10.0f, "   10.00000    "},
      {123456.7f, "   123456.7    "},
      {9999999.0f, "   9999999.    "},
      {10000000.0f, "  1.0000000E+07"},
      {-1.5f, "  -1.500000    "},
      {-0.05f, " -5.0000001E-02"},
      {1234568.5f, "   1234568.    "},  // a tie goes to the even digit: down here
      {8388607.5f, "   8388608.    "},  // and up here
      {0.001f, "  1.0000000E-03"},
      {0.099999994f, "  9.9999994E-02"},  // the float just below 0.1
      {0.3f, "  0.3000000    "},
      {-9999999.0f, "  -9999999.    "},
      {3.4028235e38f, "  3.4028235E+38"},
      {-1.0e-45f, " -1.4012985E-45"},  // the smallest subnormal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(c.field, render_real_item(c.value));
  }
}

// Wraps the braced list as a span so each test can write its items inline.
std::vector<std::string> layout(std::initializer_list<free_item> items) {
  return layout_free_line(std::span<const free_item>(items.begin(), items.size()));
}

// The field follows the label directly: 1 blank, 6 label characters and a 12-character field make
// 19.
TEST(ConsoleLine, LaysOutLabelledValues) {
  using lines = std::vector<std::string>;
  EXPECT_EQ(lines{" NGP =            0"}, layout({text_item("NGP = "), integer_item(0)}));
  EXPECT_EQ(lines{" NGP =           -5"}, layout({text_item("NGP = "), integer_item(-5)}));
  EXPECT_EQ(lines{" stress_diff_threshold =    2.000000    "},
            layout({text_item("stress_diff_threshold = "), real_item(2.0f)}));
  EXPECT_EQ(lines{" stress_diff_threshold =   5.0000001E-02"},
            layout({text_item("stress_diff_threshold = "), real_item(0.05f)}));
}

TEST(ConsoleLine, JoinsItems) {
  using lines = std::vector<std::string>;
  EXPECT_EQ(lines{" "}, layout({}));
  // Two texts touch; a text after a number gets one blank; a number after
  // anything gets none beyond its field.
  EXPECT_EQ(lines{" abcd"}, layout({text_item("ab"), text_item("cd")}));
  EXPECT_EQ(lines{"           5 ab"}, layout({integer_item(5), text_item("ab")}));
  EXPECT_EQ(lines{"           1           2"}, layout({integer_item(1), integer_item(2)}));
}

// The first text uses 23 columns, leaving 57; the 60-character name needs more, so it starts a new
// line with its own leading blank.
TEST(ConsoleLine, TextThatDoesNotFitStartsANewLine) {
  const std::string name(60, 'n');
  EXPECT_EQ((std::vector<std::string>{" source  :  ZEL file = ", " " + name}),
            layout({text_item("source  :  ZEL file = "), text_item(name)}));
}

TEST(ConsoleLine, SplitsLongTextIn79CharacterChunks) {
  // 179 characters: two full chunks of 79 and one of 21, after which ' x' still joins the last
  // line with nothing between.
  const std::string text = std::string(79, 'a') + std::string(79, 'b') + std::string(21, 'c');
  EXPECT_EQ((std::vector<std::string>{" " + std::string(79, 'a'), " " + std::string(79, 'b'),
                                      " " + std::string(21, 'c') + " x"}),
            layout({text_item(text), text_item(" x")}));
  // 79 characters still fit behind the leading blank.
  EXPECT_EQ(std::vector<std::string>{" " + std::string(79, 'a')},
            layout({text_item(std::string(79, 'a'))}));
}

// After a 68-character text 69 columns are used and only 11 remain, too few for a 12- or
// 15-character field, so the field opens the next line without a blank of its own.
TEST(ConsoleLine, NumberThatWouldCrossColumn80StartsANewLine) {
  const std::string text67(67, 't');
  const std::string text68(68, 't');
  // 1 + 67 + 12 = 80: it just fits.
  EXPECT_EQ(std::vector<std::string>{" " + text67 + "          42"},
            layout({text_item(text67), integer_item(42)}));
  EXPECT_EQ((std::vector<std::string>{" " + text68, "          42"}),
            layout({text_item(text68), integer_item(42)}));
  EXPECT_EQ((std::vector<std::string>{" " + text68, "   2.000000    "}),
            layout({text_item(text68), real_item(2.0f)}));
  // A full line leaves no room for the blank before a following text.
  EXPECT_EQ((std::vector<std::string>{" " + text67 + "          42", " x"}),
            layout({text_item(text67), integer_item(42), text_item("x")}));
}

// -7 fills its 4-character field as '  -7'; 12345 needs 5 characters and -100 needs 4, so they
// become 4 and 3 asterisks.
TEST(ConsoleLine, RendersPieces) {
  const piece progress[] = {text_piece("+"), integer_piece(3000, 10), text_piece(" /"),
                            integer_piece(52345, 10)};
  EXPECT_EQ("+      3000 /     52345", render_pieces(progress));
  const piece others[] = {blanks_piece(2), text_piece("ab  "), integer_piece(-7, 4),
                          integer_piece(12345, 4), integer_piece(-100, 3)};
  EXPECT_EQ("  ab    -7*******", render_pieces(others));
}

// The 24 characters of the pieces leave 2 blanks at the end, and the '#' fill shows every byte is
// overwritten; the 5-byte buffer keeps only the first 5 characters.
TEST(ConsoleLine, FormatsIntoABlankFilledBuffer) {
  std::array<char, 26> buffer;
  buffer.fill('#');
  const piece report[] = {blanks_piece(2), text_piece("Invalid data"), integer_piece(6, 10)};
  format_into_buffer(buffer, report);
  EXPECT_EQ("  Invalid data         6  ", std::string(buffer.data(), buffer.size()));

  std::array<char, 5> small;
  const piece long_text[] = {text_piece("abcdefg")};
  format_into_buffer(small, long_text);
  EXPECT_EQ("abcde", std::string(small.data(), small.size()));
}

// A text of blanks only, or an empty one, trims to empty.
TEST(ConsoleLine, TrimsTrailingBlanks) {
  EXPECT_EQ("a b", trim_trailing_blanks("a b  "));
  EXPECT_EQ("  a", trim_trailing_blanks("  a"));
  EXPECT_EQ("", trim_trailing_blanks("   "));
  EXPECT_EQ("", trim_trailing_blanks(""));
}

}  // namespace
