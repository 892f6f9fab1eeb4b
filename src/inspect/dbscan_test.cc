#include "inspect/dbscan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "inspect/test_graphs.h"

namespace {

class Dbscan : public InspectFiles {
 protected:
  dbscan_result clusters_of(const pair_bytes& p, float eps, std::int32_t min_samples) {
    write_pair(p);
    result_pair pair;
    pair_finding finding;
    EXPECT_TRUE(open_pair(distance_name(), index_name(), &pair, &finding));
    dbscan_result result;
    EXPECT_TRUE(find_clusters(pair, {eps, min_samples}, &result, &finding)) << describe(finding);
    close_pair(pair);
    return result;
  }
};

}  // namespace

// Within 0.25 (self included): 3 3 4 1 3 4 3 3. Worked out by hand.
TEST_F(Dbscan, LabelsOfHandMadeCases) {
  const struct {
    const char* what;
    float eps;
    std::int32_t min_samples;
    std::vector<std::int32_t> labels;
    std::int32_t clusters;
  } cases[] = {
      // Cores 3 and 6. 5 is a border point of both, nearer 6's cluster (1)
      // but labelled 0, the lowest-numbered cluster reaching it; 4 is noise.
      {"border of two clusters", 0.25f, 4, {0, 0, 0, -1, 0, 1, 1, 1}, 2},
      // All but 4 are core, and 5 joins the two groups.
      {"a bridge of core points", 0.25f, 3, {0, 0, 0, -1, 0, 0, 0, 0}, 1},
      // Every grid point is core: 4 is a cluster of its own, numbered by
      // its index after the one of grid point 1.
      {"min_samples 1", 0.25f, 1, {0, 0, 0, 1, 0, 0, 0, 0}, 2},
      // eps equal to the stored 0.3: 4 is within it, so 5 has 4 grid points
      // and is core and joins all; 4 is its border point.
      {"a distance equal to eps", 0.3f, 4, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
      // Just below 0.3 it is as at 0.25.
      {"eps just below a distance", std::nextafter(0.3f, 0.0f), 4, {0, 0, 0, -1, 0, 1, 1, 1}, 2},
      // Only the identical pair is within a tiny eps: nobody has 3.
      {"identical grid points", 1e-6f, 2, {-1, -1, -1, -1, -1, -1, 0, 0}, 1},
      {"all noise", 0.05f, 2, {-1, -1, -1, -1, -1, -1, 0, 0}, 1},
      {"min_samples above every count", 0.5f, 9, {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const dbscan_result r = clusters_of(eight_points(), c.eps, c.min_samples);
    EXPECT_EQ(c.labels, r.labels);
    EXPECT_EQ(c.clusters, r.clusters);
  }
}

TEST_F(Dbscan, CountsWithinEpsIncludeTheGridPointItself) {
  const dbscan_result r = clusters_of(eight_points(), 0.25f, 4);
  EXPECT_EQ((std::vector<std::int32_t>{3, 3, 4, 1, 3, 4, 3, 3}), r.within);
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 1, 0, 0, 1, 0, 0}), r.core);
}

// The lowest-index core point numbers the clusters, not the lowest member:
// here grid point 1 is a border point of the cluster whose core is 4, and
// 2's cluster, whose core 3 comes first, is cluster 0.
TEST_F(Dbscan, ClustersAreNumberedByTheirLowestCorePoint) {
  const pair_bytes p = pair_of_edges(
      0.5f, 7,
      {{1, 4, 0.1f}, {4, 5, 0.1f}, {4, 6, 0.1f}, {2, 3, 0.1f}, {3, 7, 0.1f}, {2, 7, 0.4f}});
  const dbscan_result r = clusters_of(p, 0.2f, 3);
  EXPECT_EQ((std::vector<std::int32_t>{1, 0, 0, 1, 1, 1, 0}), r.labels);
}

TEST_F(Dbscan, AnIncompletePairGivesItsFinding) {
  write_pair(cut_pair(eight_points(), 12, 12));
  result_pair pair;
  pair_finding finding;
  ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &finding));
  dbscan_result r;
  EXPECT_FALSE(find_clusters(pair, {0.25f, 4}, &r, &finding));
  EXPECT_EQ(pair_state::incomplete, finding.state);
  close_pair(pair);
}
