// DBSCAN and the peaks against plain reference versions on random pairs:
// the expansion of clusters from seed points in index order, as
// scikit-learn's DBSCAN runs it, and densities, peaks and separations by
// looking at every neighbour, without the walks' use of the lists' order.
// Distances are multiples of 1/16, so ties and distances equal to eps or to
// the scale are common.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "inspect/dbscan.h"
#include "inspect/peaks.h"
#include "inspect/test_graphs.h"

namespace {

// A small random pair kept in two forms. edges holds each pair once, with 1-based i < j, as
// pair_of_edges takes them. neighbours holds both directions, 0-based, for the references.
struct random_graph {
  std::int32_t ngp = 0;
  std::vector<test_edge> edges;
  // neighbours[k]: (index from 0, distance) of grid point k + 1, any order
  std::vector<std::vector<std::pair<std::int32_t, float>>> neighbours;
};

random_graph make_graph(unsigned seed) {
  std::mt19937 random(seed);
  random_graph g;
  // Between 1 and 40 grid points, so the one-grid-point case with no edges also occurs.
  g.ngp = std::uniform_int_distribution<std::int32_t>(1, 40)(random);
  g.neighbours.resize(static_cast<std::size_t>(g.ngp));
  const double density = std::uniform_real_distribution<double>(0.02, 0.4)(random);
  std::bernoulli_distribution linked(density);
  // Distances run from 0 to 7/16 = 0.4375, always below the threshold 0.5 the pair is written
  // with. So each edge lies in [0, t) and a 0 distance can occur.
  std::uniform_int_distribution<int> sixteenths(0, 7);
  for (std::int32_t i = 1; i <= g.ngp; ++i) {
    for (std::int32_t j = i + 1; j <= g.ngp; ++j) {
      if (!linked(random)) continue;
      const float d = static_cast<float>(sixteenths(random)) / 16.0f;
      g.edges.push_back({i, j, d});
      g.neighbours[static_cast<std::size_t>(i - 1)].emplace_back(j - 1, d);
      g.neighbours[static_cast<std::size_t>(j - 1)].emplace_back(i - 1, d);
    }
  }
  return g;
}

// DBSCAN with each grid point counted in its own neighbourhood and d <= eps inclusive. Seeds are
// taken in index order, and only unlabelled core points start a cluster. A border point keeps the
// first label it gets, so it belongs to the lowest-numbered cluster that reaches it. A point is
// labelled before its core test, so border points are labelled but not expanded.
std::vector<std::int32_t> reference_dbscan(const random_graph& g, float eps, std::int32_t m) {
  const auto n = static_cast<std::size_t>(g.ngp);
  std::vector<std::vector<std::int32_t>> within(n);
  for (std::size_t k = 0; k < n; ++k) {
    within[k].push_back(static_cast<std::int32_t>(k));
    for (const auto& [j, d] : g.neighbours[k]) {
      if (d <= eps) within[k].push_back(j);
    }
  }
  std::vector<std::int32_t> labels(n, -1);
  std::int32_t next = 0;
  for (std::size_t seed = 0; seed < n; ++seed) {
    if (labels[seed] != -1 || static_cast<std::int32_t>(within[seed].size()) < m) continue;
    std::vector<std::int32_t> stack = {static_cast<std::int32_t>(seed)};
    while (!stack.empty()) {
      const auto p = static_cast<std::size_t>(stack.back());
      stack.pop_back();
      if (labels[p] != -1) continue;
      labels[p] = next;
      if (static_cast<std::int32_t>(within[p].size()) < m) continue;
      for (std::int32_t q : within[p]) {
        if (labels[static_cast<std::size_t>(q)] == -1) stack.push_back(q);
      }
    }
    ++next;
  }
  return labels;
}

// Density uses d < s strictly, unlike DBSCAN's d <= eps. Delta is the smallest listed distance to
// a denser neighbour, so it is known only within t. A grid point is a peak when no denser
// neighbour lies below s. For example, delta 0.25 at s = 0.25 still counts as a peak.
std::vector<peak> reference_peaks(const random_graph& g, float s) {
  const auto n = static_cast<std::size_t>(g.ngp);
  std::vector<double> density(n, 1);
  for (std::size_t k = 0; k < n; ++k) {
    for (const auto& [j, d] : g.neighbours[k]) density[k] += d < s ? 1 : 0;
  }
  const auto denser = [&](std::size_t a, std::size_t b) {
    return density[a] > density[b] || (density[a] == density[b] && a < b);
  };
  std::vector<peak> peaks;
  for (std::size_t k = 0; k < n; ++k) {
    peak p;
    p.index = static_cast<std::int32_t>(k + 1);
    p.density = density[k];
    for (const auto& [j, d] : g.neighbours[k]) {
      if (denser(static_cast<std::size_t>(j), k) && (!p.delta_known || d < p.delta)) {
        p.delta_known = true;
        p.delta = d;
      }
    }
    if (!p.delta_known || !(p.delta < s)) peaks.push_back(p);
  }
  // Densest first, with ties broken by the smaller index, the same order as denser.
  std::sort(peaks.begin(), peaks.end(), [&](const peak& a, const peak& b) {
    return denser(static_cast<std::size_t>(a.index - 1), static_cast<std::size_t>(b.index - 1));
  });
  return peaks;
}

// Blocks of 16 records: a group's entries come in several runs.
constexpr std::size_t small_blocks = 64;

class AnalysisReference : public InspectFiles {};

}  // namespace

// Eps and scale run from 1/16 up to t = 0.5 itself. Because distances are sixteenths, boundary
// distances equal to eps or s are tested.
TEST_F(AnalysisReference, DbscanAndPeaksAgreeWithTheReferences) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const random_graph g = make_graph(seed);
    write_pair(pair_of_edges(0.5f, g.ngp, g.edges));
    result_pair pair;
    pair_finding finding;
    ASSERT_TRUE(open_pair(distance_name(), index_name(), &pair, &finding));
    for (float eps : {0.0625f, 0.125f, 0.25f, 0.4375f, 0.5f}) {
      for (std::int32_t m : {1, 2, 3, 5}) {
        SCOPED_TRACE("eps " + std::to_string(eps) + ", min_samples " + std::to_string(m));
        dbscan_result r;
        ASSERT_TRUE(find_clusters(pair, {eps, m, small_blocks}, &r, &finding));
        const std::vector<std::int32_t> want = reference_dbscan(g, eps, m);
        EXPECT_EQ(want, r.labels);
        // The cluster count is the largest label plus 1. Where every grid point is noise, that is
        // -1 + 1 = 0.
        EXPECT_EQ(*std::max_element(want.begin(), want.end()) + 1, r.clusters);
      }
      SCOPED_TRACE("scale " + std::to_string(eps));
      std::vector<peak> peaks;
      // The peaks use eps as the scale, with no weights (nullptr).
      ASSERT_TRUE(find_peaks(pair, {eps, nullptr, small_blocks}, &peaks, &finding));
      const std::vector<peak> want = reference_peaks(g, eps);
      ASSERT_EQ(want.size(), peaks.size());
      for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(want[k].index, peaks[k].index);
        EXPECT_EQ(want[k].density, peaks[k].density);
        EXPECT_EQ(want[k].delta_known, peaks[k].delta_known);
        // Deltas are compared only when known. An unknown delta compares as 0 on both sides,
        // whatever the field holds.
        EXPECT_EQ(want[k].delta_known ? want[k].delta : 0.0f,
                  peaks[k].delta_known ? peaks[k].delta : 0.0f);
      }
    }
    close_pair(pair);
  }
}
