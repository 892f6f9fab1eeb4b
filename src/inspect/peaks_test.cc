#include "inspect/peaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect/test_graphs.h"

namespace {

struct want_peak {
  std::int32_t index;
  double density;
  bool delta_known;
  float delta;
};

class Peaks : public InspectFiles {
 protected:
  std::vector<peak> peaks_of(const pair_bytes& p, float scale,
                             const std::vector<double>* weights = nullptr) {
    write_pair(p);
    result_pair pair;
    pair_finding finding;
    EXPECT_TRUE(open_pair(distance_name(), index_name(), &pair, &finding));
    std::vector<peak> peaks;
    EXPECT_TRUE(find_peaks(pair, {scale, weights}, &peaks, &finding)) << describe(finding);
    close_pair(pair);
    return peaks;
  }
  static void expect_peaks(const std::vector<want_peak>& want, const std::vector<peak>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE("peak " + std::to_string(k + 1));
      EXPECT_EQ(want[k].index, got[k].index);
      EXPECT_EQ(want[k].density, got[k].density);
      EXPECT_EQ(want[k].delta_known, got[k].delta_known);
      if (want[k].delta_known) {
        EXPECT_EQ(bits_of(want[k].delta), bits_of(got[k].delta));
      }
    }
  }
};

}  // namespace

// The densities, worked out by hand from the picture above.
//   s = t:    3 3 4 4 3 3  (3 and 4 tie; 3 is denser by its index)
//   s = 0.25: 3 3 3 2 2 1  (3-4 and 4-6 no longer count)
TEST_F(Peaks, DensitiesTiesAndSeparations) {
  // Below every distance each grid point is alone with density 1: the ties
  // all go to the smaller index, and only 1 has no denser grid point at
  // all; every other one's is its nearest smaller index.
  const std::vector<want_peak> each_alone = {{1, 1, false, 0},   {2, 1, true, 0.1f},
                                             {3, 1, true, 0.1f}, {4, 1, true, 0.3f},
                                             {5, 1, true, 0.1f}, {6, 1, true, 0.4f}};
  const struct {
    float scale;
    std::vector<want_peak> peaks;
  } cases[] = {
      // Only 3: 4 ties with it and loses by its index; every other grid
      // point has a denser one within t.
      {0.5f, {{3, 4, false, 0}}},
      // 1 wins the tie of three; 4 and 6 each have a denser grid point
      // beyond s but within t, at the distance to it.
      {0.25f, {{1, 3, false, 0}, {4, 2, true, 0.3f}, {6, 1, true, 0.4f}}},
      {0.05f, each_alone},
      // s equal to a distance: that pair is not within s.
      {0.1f, each_alone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    expect_peaks(c.peaks, peaks_of(six_points(), c.scale));
  }
}

// Weights 1 1 1 1 5 0.5 at s = 0.25: densities 3 3 3 6 6 0.5. 4 and 5 tie
// (4 wins by its index), 1 is a peak of its own with no denser grid point
// within t, and 6 is one whose denser neighbour 4 lies beyond s.
TEST_F(Peaks, WeightedDensities) {
  const std::vector<double> weights = {1, 1, 1, 1, 5, 0.5};
  expect_peaks({{4, 6, false, 0}, {1, 3, false, 0}, {6, 0.5, true, 0.4f}},
               peaks_of(six_points(), 0.25f, &weights));
  // At s = t 4's density is 1 + 5 + 1 + 0.5, and it is the one peak.
  expect_peaks({{4, 7.5, false, 0}}, peaks_of(six_points(), 0.5f, &weights));
}

// The weights are summed in double, the grid point's own first and then
// its neighbours' nearest first: 0.1 + 0.2 + 0.3 is not 0.3 + 0.2 + 0.1 in
// the last bit.
TEST_F(Peaks, WeightsAddUpInAFixedOrder) {
  const pair_bytes p = pair_of_edges(0.5f, 3, {{3, 2, 0.1f}, {3, 1, 0.2f}});
  const std::vector<double> weights = {0.3, 0.2, 0.1};
  const std::vector<peak> peaks = peaks_of(p, 0.5f, &weights);
  ASSERT_EQ(1u, peaks.size());
  EXPECT_EQ(3, peaks[0].index);
  EXPECT_EQ((0.1 + 0.2) + 0.3, peaks[0].density);
  EXPECT_NE((0.3 + 0.2) + 0.1, peaks[0].density);
}

TEST_F(Peaks, AnIncompletePairGivesItsFindingAndNoPeaks) {
  write_pair(cut_pair(six_points(), 9, 9));
  result_pair pair;
  pair_finding finding;
  ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &finding));
  std::vector<peak> peaks = {peak{}};
  EXPECT_FALSE(find_peaks(pair, {0.5f, nullptr}, &peaks, &finding));
  EXPECT_EQ(pair_state::incomplete, finding.state);
  EXPECT_TRUE(peaks.empty());
  close_pair(pair);
}
