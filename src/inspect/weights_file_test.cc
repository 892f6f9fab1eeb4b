/*
 * Tests read_weights on files the fixture writes: accepted layouts with blanks and comments, each
 * kind of rejected line or count with its exact message, and a file that cannot be opened.
 */
#include "inspect/weights_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect/test_pairs.h"

namespace {

class WeightsFile : public InspectFiles {
 protected:
  // Every call writes and reads the same w.txt in the fixture's directory.
  bool read(const std::string& text, std::int64_t expected, std::vector<double>* weights,
            std::string* error) {
    write(path("w.txt"), text);
    return read_weights(path("w.txt"), expected, weights, error);
  }
};

}  // namespace

TEST_F(WeightsFile, ReadsOneWeightPerLineSkippingBlanksAndComments) {
  std::vector<double> weights;
  std::string error;
  ASSERT_TRUE(read("# weights\n1\n\n  2.5  \r\n# more\n0\n1e-3\n\t7", 5, &weights, &error))
      << error;
  EXPECT_EQ((std::vector<double>{1, 2.5, 0, 1e-3, 7}), weights);
}

// Each message is the error with the file's path cut from its front; the cases cover text
// from_chars rejects, signs, non-finite and out-of-range values, and both count failures.
TEST_F(WeightsFile, BadFilesNameTheFileAndTheLine) {
  const struct {
    const char* text;
    std::int64_t expected;
    const char* message;  // after the file's name
  } cases[] = {
      {"1\nabc\n1\n", 3, " line 2: 'abc' is not a number"},
      {"1\n2 3\n", 2, " line 2: '2 3' is not a number"},
      {"1,5\n", 1, " line 1: '1,5' is not a number"},
      {"+1\n", 1, " line 1: '+1' is not a number"},
      {"1\n\n-1\n", 2, " line 3: the weight -1 is negative"},
      {"-0.5\n", 1, " line 1: the weight -0.5 is negative"},
      {"inf\n", 1, " line 1: the weight inf is not finite"},
      {"nan\n", 1, " line 1: the weight nan is not finite"},
      {"1e999\n", 1, " line 1: the weight 1e999 is out of the range of a double"},
      {"1\n2\n# end\n3\n", 2, " line 4: a weight more than the 2 grid points"},
      {"1\n2\n", 3, " holds 2 weights, not one for each of the 3 grid points"},
      {"# none\n\n", 1, " holds 0 weights, not one for each of the 1 grid point"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> weights;
    std::string error;
    EXPECT_FALSE(read(c.text, c.expected, &weights, &error));
    EXPECT_EQ(path("w.txt") + c.message, error);
  }
}

TEST_F(WeightsFile, AMissingFileIsNamed) {
  std::vector<double> weights;
  std::string error;
  EXPECT_FALSE(read_weights(path("none.txt"), 1, &weights, &error));
  // Only the prefix is fixed: the rest is the platform's text for the failure.
  EXPECT_EQ(0u, error.find("cannot open " + path("none.txt") + ": "));
}
