/*
 * Checks, for fixed and 200 random thresholds, that exact_sum_limit returns a sum whose rounded
 * float root reaches the threshold while the next smaller double's does not.
 */
#include "search/exact_threshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(ExactThreshold, SumLimitSplitsTheRoundedRoots) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(1e-6f, 2.0f);
  std::vector<float> thresholds = {2.0f, 1.0f, 0.5f, 0.1f, 0.05f, std::nextafter(2.0f, 0.0f)};
  for (int k = 0; k < 200; ++k) thresholds.push_back(any(random));
  for (float t : thresholds) {
    SCOPED_TRACE(t);
    double limit = exact_sum_limit(t);
    // If this double's rounded root also reached t, the limit would not be the smallest such sum.
    double below = std::nextafter(limit, 0.0);
    EXPECT_GE(static_cast<float>(std::sqrt(limit)), t);
    EXPECT_LT(static_cast<float>(std::sqrt(below)), t);
  }
}

}  // namespace
