// The neighbour test without a square root.
//
// A pair is a neighbour when float(sqrt(s)) < t, where s is the double sum of
// squared coordinate differences. sqrt and the rounding to float are both
// monotone, so the test is monotone in s: there is one smallest double s*
// whose rounded root is not below t, and "s < s*" is the same test, bit for
// bit, for every s.

#ifndef ZEL_SEARCH_EXACT_THRESHOLD_H
#define ZEL_SEARCH_EXACT_THRESHOLD_H

// The smallest non-negative double s with float(sqrt(s)) >= threshold.
// threshold must be positive and finite.
double exact_sum_limit(float threshold);

#endif  // ZEL_SEARCH_EXACT_THRESHOLD_H
