/*
 * Tests of the stereonet pictures and of the stereonet command. The rendering tests build a
 * stereonet_picture or an overview_picture in memory, pass it to render_stereonet or
 * render_overview, and check the SVG text. They count class attributes with occurrences, search
 * for phrases and coordinates, and use balanced_tags to check that the elements nest. The command
 * tests use the StereonetCommand fixture, which writes a result pair of four grid points. They
 * then write a ZEL file, run the inspector and compare the picture file and stderr. Each run
 * resets the test state first, so stderr holds only that run's messages.
 */
#include "inspect/stereonet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "inspect/command_line.h"
#include "inspect/inspect_commands.h"
#include "inspect/net_svg.h"
#include "inspect/overview.h"
#include "inspect/pair_statistics.h"
#include "inspect/test_pairs.h"
#include "tests/test_state.h"

namespace {

// Worked case 30/-45: an upward axis is drawn at 210/45, so r = 0.5411961, x = r·sin 210° =
// -0.2705981 and y = -r·cos 210° = 0.4686894. North is up, so y grows toward the south. Case
// 135/30: r = 0.7071068, and both x and y come to 0.5.
TEST(StereonetProjection, PlacesAxesOnTheLowerHemisphere) {
  // sqrt(2) sin(22.5) = 0.5411961, sqrt(2) sin(30) = 0.7071068.
  static const struct {
    double trend, plunge, x, y;
  } cases[] = {
      {0, 90, 0, 0},                     // vertical: the centre
      {123, 90, 0, 0},                   // whatever its trend
      {0, 0, 0, -1},                     // horizontal: on the rim at its trend, north up
      {90, 0, 1, 0},                     // east right
      {180, 0, 0, 1},                    // south down
      {270, 0, -1, 0},                   // west left
      {0, 45, 0, -0.5411961},            // 45 degrees
      {90, 45, 0.5411961, 0},            //
      {135, 30, 0.5, 0.5},               // 0.7071068 along the south-east
      {30, -45, -0.2705981, 0.4686894},  // upward: drawn at 210/45
      {300, -90, 0, 0},                  // straight up: the centre
      {90, -0.0001, -1, 0},              // barely upward: on the rim, opposite
  };
  // SCOPED_TRACE tags any failure with the trend/plunge of its case, so one loop reports which of
  // the twelve cases broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trend) + "/" + std::to_string(c.plunge));
    const net_position p = project_axis(c.trend, c.plunge);
    // A tolerance of 1e-6 matches the seven decimals to which the expected positions are given.
    EXPECT_NEAR(c.x, p.x, 1e-6);
    EXPECT_NEAR(c.y, p.y, 1e-6);
  }
}

// Besides the three stops at 0, 0.5 and 1, the test pins clamping. Inputs below 0, and NaN, give
// the dark end, and inputs above 1 give the light end.
TEST(StereonetColours, RampRunsDarkToLightAndClamps) {
  EXPECT_EQ("#440154", ramp_colour(0));
  EXPECT_EQ("#21918c", ramp_colour(0.5));
  EXPECT_EQ("#fde725", ramp_colour(1));
  EXPECT_EQ("#440154", ramp_colour(-3));
  EXPECT_EQ("#fde725", ramp_colour(7));
  EXPECT_EQ("#440154", ramp_colour(std::nan("")));
  // Lightness rises everywhere, so that the scale reads in grey print.
  double last = -1;
  // 41 evenly spaced samples over [0, 1]. Each must be strictly brighter than the one before, so a
  // flat step anywhere fails.
  for (int k = 0; k <= 40; ++k) {
    const std::string c = ramp_colour(k / 40.0);
    // Luminance with the Rec. 601 weights, from the two-digit hex red, green and blue fields at
    // offsets 1, 3 and 5 after the '#'.
    const double lum = 0.299 * std::stoi(c.substr(1, 2), nullptr, 16) +
                       0.587 * std::stoi(c.substr(3, 2), nullptr, 16) +
                       0.114 * std::stoi(c.substr(5, 2), nullptr, 16);
    EXPECT_GT(lum, last) << c;
    last = lum;
  }
}

// Counts the places where what occurs. The search resumes one character past each hit, so
// overlapping matches count too.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Elements open and close in order; false with the first one that does not.
bool balanced_tags(const std::string& svg, std::string* problem) {
  // A stack of the element names still open. A closing tag must match its top.
  std::vector<std::string> open;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::size_t end = svg.find('>', at);
    if (end == std::string::npos) {
      *problem = "unclosed tag at " + std::to_string(at);
      return false;
    }
    // The text between '<' and the next '>', so attributes are included and the brackets are not.
    const std::string tag = svg.substr(at + 1, end - at - 1);
    // The XML declaration and comments ('<?' and '<!') open nothing and are skipped.
    if (tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) {
        *problem = "</" + tag.substr(1) + "> closes " + (open.empty() ? "nothing" : open.back());
        return false;
      }
      open.pop_back();
    } else if (tag.back() != '/') {
      // Only the name up to the first space is kept, so it compares equal to the closing tag's
      // text.
      open.push_back(tag.substr(0, tag.find(' ')));
    }
  }
  *problem = open.empty() ? "" : "<" + open.back() + "> never closed";
  return open.empty();
}

// Grid point 7 has sigma-1 at 90/0, horizontal to the east, and sigma-3 vertical. Each neighbour's
// trend is k % 360, so the markers spread around the net. Every distance of 0.4 lies below the
// threshold of 0.5.
stereonet_picture picture_with(std::size_t neighbours) {
  stereonet_picture p;
  p.point = 7;
  p.values = {90, 0, 0, 90, 0.5f};
  p.threshold = 0.5f;
  p.files = "a.zel, a.ngdbin, a.ngibin";
  for (std::size_t k = 0; k < neighbours; ++k) {
    const float f = static_cast<float>(k % 360);
    p.neighbours.push_back({{f, 10, f + 90, -20, 0.1f}, 0.4f});
  }
  return p;
}

// The four cases sit on both sides of marker_limit. At exactly marker_limit each neighbour still
// has its markers. One more switches the whole net to densities, with no s1 or s3 markers.
TEST(StereonetPicture, DrawsOneMarkerPairPerNeighbourOrADensity) {
  static const struct {
    std::size_t neighbours;
    std::size_t markers;
    const char* says;
  } cases[] = {
      {0, 0, "no neighbours below t = 0.5"},
      {3, 3, "3 neighbours below t = 0.5"},
      {marker_limit, marker_limit, "stress difference d"},
      {marker_limit + 1, 0, "drawn as densities"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neighbours);
    stereonet_picture p = picture_with(c.neighbours);
    // The 10-degree grid is drawn in one case only, so that at least one rendering exercises
    // net_grid.
    p.grid = c.neighbours == 3;
    const std::string svg = render_stereonet(p);
    // find returning 0 means the fixed opening stands at the very start, directly followed by the
    // svg element.
    EXPECT_EQ(0u, svg.find(std::string(stereonet_svg_opening) + "<svg "));
    std::string problem;
    EXPECT_TRUE(balanced_tags(svg, &problem)) << problem;
    EXPECT_EQ(c.markers, occurrences(svg, "class=\"s1\""));
    EXPECT_EQ(c.markers, occurrences(svg, "class=\"s3\""));
    // The density-s1 group appears exactly when there are neighbours but no markers. With none,
    // neither cells nor markers are drawn.
    EXPECT_EQ(c.markers == 0 && c.neighbours > 0, svg.find("density-s1") != std::string::npos);
    EXPECT_NE(std::string::npos, svg.find(c.says));
    // The grid point's own axes: sigma-1 horizontal to the east, on the
    // rim's right end (centre 320, 350, radius 240); sigma-3 vertical.
    EXPECT_NE(std::string::npos, svg.find("class=\"own-s1\" cx=\"560.00\" cy=\"350.00\""));
    // The sigma-3 square of the grid point, with half side 8, has its corner at 320 - 8 and 350 -
    // 8, so it sits on the centre.
    EXPECT_NE(std::string::npos, svg.find("class=\"own-s3\" x=\"312.00\" y=\"342.00\""));
  }
}

// With contour set, the cells and the colour bar give way to the key. Below marker_limit the axes
// stay as grey markers, so 91 neighbours still give 91 s1 and s3 classes.
TEST(StereonetPicture, ContoursTheNeighboursSigma1AndSigma3Axes) {
  static const struct {
    std::size_t neighbours;
    std::size_t markers;
    const char* says;
  } cases[] = {
      {0, 0, "no neighbours: nothing to count"},
      {91, 91, "uniform count E = 8.19 = 3&#963;, &#963; = 2.73"},  // A = 9/100
      {marker_limit + 1, 0, "neighbours: their contours alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neighbours);
    // sigma-1 gathered about 120/40, sigma-3 spread along a girdle.
    stereonet_picture p = picture_with(0);
    p.contour = true;
    for (std::size_t k = 0; k < c.neighbours; ++k) {
      // Sigma-1 varies over 120..126 in trend and 40..34 in plunge. Sigma-3 is horizontal with its
      // trend running round the rim, forming a girdle.
      const float f = static_cast<float>(k % 7);
      p.neighbours.push_back({{120 + f, 40 - f, static_cast<float>(k % 360), 0, 0.1f}, 0.4f});
    }
    const std::string svg = render_stereonet(p);
    std::string problem;
    EXPECT_TRUE(balanced_tags(svg, &problem)) << problem;
    EXPECT_NE(std::string::npos, svg.find(c.says));
    EXPECT_EQ(c.markers, occurrences(svg, "class=\"s1\""));
    EXPECT_EQ(c.markers, occurrences(svg, "class=\"s3\""));
    // Contours in place of the colour bar and the cells.
    EXPECT_EQ(std::string::npos, svg.find("density-s1"));
    EXPECT_EQ(std::string::npos, svg.find("colour-bar"));
    const bool lines = c.neighbours > 0;
    // Contour paths of sigma-1 exist only when there is at least one neighbour to count.
    EXPECT_EQ(lines, svg.find("class=\"contour-s1\" data-sigma=\"") != std::string::npos);
    // The girdle's count stays within a few sigmas of a uniform sample's.
    EXPECT_EQ(std::string::npos, svg.find("class=\"contour-s3\" data-sigma=\"10\""));
    if (lines) {
      EXPECT_NE(std::string::npos, svg.find("&#963;1 axes: "));
      EXPECT_NE(std::string::npos, svg.find("&#963;3 axes: "));
      EXPECT_NE(std::string::npos, svg.find("stroke=\"#d55e00\""));
      EXPECT_NE(std::string::npos, svg.find("stroke=\"#0072b2\" stroke-dasharray=\"6 3\""));
    }
  }
}

// The first grid point counts 9 and the rest count 2, so the key must state the range 2 to 9. This
// holds both with one marker per point and with density cells.
TEST(StereonetPicture, OverviewShadesEveryGridPointOrItsCell) {
  for (std::size_t n : {std::size_t{4}, marker_limit + 1}) {
    SCOPED_TRACE(n);
    std::vector<zel_values> values(n, zel_values{10, 20, 200, 40, 0.5f});
    overview_picture p;
    p.threshold = 0.3f;
    p.values = &values;
    p.counts.assign(n, 2);
    p.counts[0] = 9;
    const std::string svg = render_overview(p);
    std::string problem;
    EXPECT_TRUE(balanced_tags(svg, &problem)) << problem;
    EXPECT_EQ(n > marker_limit ? 0 : n, occurrences(svg, "class=\"s1\""));
    EXPECT_EQ(n > marker_limit, svg.find("density-s1") != std::string::npos);
    EXPECT_NE(std::string::npos, svg.find("2 to 9 per grid point"));
  }
}

// The test expects this order: members descending, ties by label ascending. Label 20 has 3
// members, then 10 and 11 with 2 each, then the single ones from 1 up. The -1 entries stay out of
// the list.
TEST(StereonetPicture, ClustersTakeTheirColoursBySize) {
  // 11 clusters: label 20 the largest, 10 and 11 equal (by label), four
  // past the palette; three grid points of noise.
  std::vector<std::int32_t> labels = {-1, 5, 20, 20, 20, 11, 10, 10, 11,
                                      1,  2, 3,  4,  -1, 9,  7,  6,  -1};
  const std::vector<overview_cluster> clusters = clusters_of(labels);
  std::vector<std::int32_t> order;
  order.reserve(clusters.size());
  for (const overview_cluster& c : clusters) order.push_back(c.label);
  EXPECT_EQ((std::vector<std::int32_t>{20, 10, 11, 1, 2, 3, 4, 5, 6, 7, 9}), order);
  EXPECT_EQ(3, clusters[0].members);
  EXPECT_EQ(2, clusters[2].members);
  EXPECT_EQ("#e69f00", cluster_colour(0));
  EXPECT_EQ("#cc79a7", cluster_colour(cluster_colours - 1));
  // Every rank at or past cluster_colours gets the same shade.
  EXPECT_EQ(cluster_colour(cluster_colours), cluster_colour(cluster_colours + 3));
  EXPECT_TRUE(clusters_of({-1, -1}).empty());
}

// n grid points whose sigma-1 axis is east and horizontal, each in label
// (k % clusters), every seventh one noise; the first two clusters with
// means.
overview_picture clustered(std::size_t n, int clusters, std::vector<zel_values>* values,
                           std::vector<std::int32_t>* labels) {
  // For n = 40 and 3 clusters, noise falls at k = 6, 13, 20, 27 and 34, giving 5 points. The test
  // checks this count as five grey markers.
  values->assign(n, zel_values{90, 0, 0, 90, 0.5f});
  labels->clear();
  for (std::size_t k = 0; k < n; ++k) {
    labels->push_back(k % 7 == 6
                          ? noise_label
                          : static_cast<std::int32_t>(k % static_cast<std::size_t>(clusters)));
  }
  overview_picture p;
  p.threshold = 0.3f;
  p.values = values;
  p.counts.assign(n, 2);
  p.labels = labels;
  p.labels_file = "run<1>.csv";
  p.clusters = clusters_of(*labels);
  for (std::size_t r = 0; r < 2 && r < p.clusters.size(); ++r) {
    p.clusters[r].mean_known = true;
    p.clusters[r].s1 = {180, 0};  // south: the rim's foot, 320/590
    p.clusters[r].s3 = {0, 90};
  }
  return p;
}

// All 40 sigma-1 axes point east, so every marker lies at 560/350. Only colour and drawing order
// tell them apart.
TEST(StereonetPicture, OverviewColoursGridPointsByCluster) {
  std::vector<zel_values> values;
  std::vector<std::int32_t> labels;
  overview_picture p = clustered(40, 3, &values, &labels);
  std::string svg = render_overview(p);
  std::string problem;
  EXPECT_TRUE(balanced_tags(svg, &problem)) << problem;
  EXPECT_EQ(40u, occurrences(svg, "class=\"s1\""));
  // Noise first, beneath, in grey; every cluster's colour on its members.
  EXPECT_NE(std::string::npos,
            svg.find("<g class=\"grid-points\" stroke-width=\"0.4\">\n<circle class=\"s1\" "
                     "cx=\"560.00\" cy=\"350.00\" r=\"2.50\" fill=\"#c8c8c8\""));
  EXPECT_EQ(5u, occurrences(svg, "r=\"2.50\" fill=\"#c8c8c8\""));
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_NE(std::string::npos, svg.find("r=\"3.50\" fill=\"" + cluster_colour(r) + "\""));
  }
  EXPECT_EQ(2u, occurrences(svg, "class=\"mean-s1\" cx=\"320.00\" cy=\"590.00\""));
  EXPECT_EQ(2u, occurrences(svg, "class=\"mean-s3\""));
  EXPECT_NE(std::string::npos, svg.find("3 clusters of run&lt;1&gt;.csv"));
  EXPECT_NE(std::string::npos, svg.find("no mean state"));
  EXPECT_NE(std::string::npos, svg.find("noise: 5 grid points"));
  EXPECT_EQ(std::string::npos, svg.find("colour-bar"));
  EXPECT_EQ(std::string::npos, svg.find("smaller cluster"));

  // Past the palette: one shade for the rest, said in the key.
  p = clustered(70, 10, &values, &labels);  // 10 clusters of 6
  svg = render_overview(p);
  EXPECT_NE(std::string::npos, svg.find("3 smaller clusters, one shade: 18 grid points"));
  EXPECT_EQ(18u, occurrences(svg, "r=\"3.50\" fill=\"" + cluster_colour(cluster_colours) + "\""));

  // Above marker_limit, the cells in their majority label: all the axes
  // lie in one cell, where label 8 leads 7 and the noise.
  p = clustered(marker_limit + 1, 3, &values, &labels);
  // Labels are 7 for k < 1200, 8 for 1200..3399 (2200 points) and noise for 3400..5000 (1601
  // points). Label 8 holds the most, ranks first and takes cluster_colour(0).
  for (std::size_t k = 0; k < labels.size(); ++k) labels[k] = k < 1200 ? 7 : k < 3400 ? 8 : -1;
  p.clusters = clusters_of(labels);
  svg = render_overview(p);
  EXPECT_TRUE(balanced_tags(svg, &problem)) << problem;
  EXPECT_EQ(0u, occurrences(svg, "class=\"s1\""));
  // All axes fall in one cell, so exactly one filled cell rectangle is drawn.
  EXPECT_EQ(1u, occurrences(svg, "height=\"8.30\" fill="));
  EXPECT_NE(std::string::npos, svg.find("height=\"8.30\" fill=\"" + cluster_colour(0) + "\""));
  EXPECT_NE(std::string::npos, svg.find("label most of its axes carry"));
}

// 2 named peaks plus grid points 10..30 make 23 peak markers. Grid point 3's upward sigma-1 at
// 270/-30 is listed as drawn, at 90/30.
TEST(StereonetPicture, OverviewNumbersThePeaksAndListsThemByRank) {
  std::vector<zel_values> values(30, zel_values{10, 20, 200, 40, 0.5f});
  values[6] = {90, 0, 0, 90, 0.5f};     // grid point 7: east, on the rim
  values[2] = {270, -30, 0, 60, 0.5f};  // grid point 3: drawn at 90/30
  overview_picture p;
  p.threshold = 0.3f;
  p.values = &values;
  p.counts.assign(values.size(), 2);
  p.peaks = {{7, 12}, {3, 9.5}};
  for (std::int32_t k = 10; k <= 30; ++k) p.peaks.push_back({k, 2});
  const std::string svg = render_overview(p);
  std::string problem;
  EXPECT_TRUE(balanced_tags(svg, &problem)) << problem;
  EXPECT_EQ(23u, occurrences(svg, "class=\"peak\""));
  EXPECT_NE(std::string::npos,
            svg.find("<circle class=\"peak\" cx=\"560.00\" cy=\"350.00\" r=\"9\""));
  EXPECT_NE(std::string::npos, svg.find(">1: 7 (12), &#963;1 90/0, &#963;3 0/90<"));
  EXPECT_NE(std::string::npos, svg.find(">2: 3 (9.5), &#963;1 90/30, &#963;3 0/60<"));
  // The densest on top: drawn last.
  EXPECT_LT(svg.find("font-weight=\"bold\">2</text>"), svg.find("font-weight=\"bold\">1</text>"));
  // More peaks than the panel holds: the rest are numbered on the net.
  EXPECT_NE(std::string::npos, svg.find("more, numbered on the net"));
}

// The ZEL file beside four_points(): four grid points.
constexpr const char* four_zel =
    "4\n10 20 200 40 0.5\n30 -10 120 70 0.2\n12 22 205 38 0.6\n0 90 90 0 1\n";

// Each test starts from a pair of four grid points written by SetUp. The tests then add their own
// ZEL file and label files.
class StereonetCommand : public InspectFiles {
 protected:
  void SetUp() override {
    InspectFiles::SetUp();
    write_pair(four_points());
  }
  int run(const std::vector<std::string>& args) {
    // Clears the captured output and state of an earlier run, so err() shows only this run.
    reset_test_state();
    return run_inspector(args);
  }
  std::vector<std::string> args(const std::string& point) const {
    std::vector<std::string> a = {"stereonet",     "-o",        path("n.svg"), path("run.zel"),
                                  distance_name(), index_name()};
    // With an empty point the operand is left out, so a test can insert --all or other options at
    // index 1.
    if (!point.empty()) a.push_back(point);
    return a;
  }
  const std::string& err() const { return platform::fake().stderr_bytes; }
};

// Grid point 1 has the neighbours 3 and 4, so the picture shows two s1 markers.
TEST_F(StereonetCommand, DrawsTheNeighboursOfOneGridPointOrAllAxes) {
  write(path("run.zel"), four_zel);
  ASSERT_EQ(status_ok, run(args("1"))) << err();
  std::string svg = contents(path("n.svg"));
  EXPECT_EQ(2u, occurrences(svg, "class=\"s1\""));  // grid point 1 has 3 and 4
  EXPECT_NE(std::string::npos, svg.find("Grid point 1: &#963;1 10/20, &#963;3 200/40"));
  // After a successful write the temporary file is gone and only the picture remains.
  EXPECT_FALSE(std::filesystem::exists(svg_temporary_name(path("n.svg"))));

  ASSERT_EQ(status_ok, run(args("2"))) << err();
  EXPECT_NE(std::string::npos, contents(path("n.svg")).find("no neighbours below t = 0.5"));

  std::vector<std::string> contour = args("1");
  contour.insert(contour.begin() + 1, "--contour");
  ASSERT_EQ(status_ok, run(contour)) << err();
  svg = contents(path("n.svg"));
  EXPECT_EQ(2u, occurrences(svg, "class=\"s1\""));
  EXPECT_NE(std::string::npos, svg.find("Kamb contours of the neighbours' axes"));

  std::vector<std::string> all = args("");
  all.insert(all.begin() + 1, "--all");
  ASSERT_EQ(status_ok, run(all)) << err();
  svg = contents(path("n.svg"));
  EXPECT_EQ(4u, occurrences(svg, "class=\"s1\""));
  EXPECT_NE(std::string::npos, svg.find("0 to 2 per grid point"));
  EXPECT_EQ("", err());
}

// Every case must fail with its status and exact message, and leave neither the picture nor its
// temporary file behind.
TEST_F(StereonetCommand, RefusesWithAMessageAndWritesNothing) {
  const std::string zel = path("run.zel");
  const std::string out = path("n.svg");
  const std::string hint = " (try 'zel_inspect --help')\n";
  static const std::string foreign = "my notes\n";
  const struct {
    const char* name;
    std::string zel_text;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"a ZEL file of another run", "3\n1 2 3 4 0.5\n1 2 3 4 0.5\n1 2 3 4 0.5\n", args("1"),
       status_failed,
       "stereonet: ZEL file " + zel +
           " has 3 grid points, the result files 4: they are not of "
           "one run\n"},
      {"a ZEL file that fails to read", "4\n1 2 3 4 0.5\n1 2 x 4 0.5\n", args("1"), status_failed,
       "stereonet: cannot read ZEL file " + zel + ": Invalid data at the line number 3\n"},
      {"a missing ZEL file", "", args("1"), status_failed,
       "stereonet: cannot read ZEL file " + zel + ": ZEL file not found\n"},
      {"a grid point past the files", four_zel, args("5"), status_usage,
       "stereonet: grid point 5 is not in 1..4\n"},
      {"grid point 0", four_zel, args("0"), status_usage,
       "stereonet: '0' is no grid point: give K, counted from 1\n"},
      {"no -o",
       four_zel,
       {"stereonet", zel, distance_name(), index_name(), "1"},
       status_usage,
       "stereonet: -o FILE.svg names the picture to write" + hint},
      {"a grid point and --all",
       four_zel,
       {"stereonet", "--all", "-o", out, zel, distance_name(), index_name(), "1"},
       status_usage,
       "stereonet: give a grid point or --all, not both" + hint},
      {"contours of --all",
       four_zel,
       {"stereonet", "--all", "--contour", "-o", out, zel, distance_name(), index_name()},
       status_usage,
       "stereonet: --contour draws the neighbours of one grid point K, not --all" + hint},
      {"no grid point", four_zel, args(""), status_usage,
       "stereonet: expects a ZEL file, a distance file and an index file, then a grid point or "
       "--all, not 3 operands" +
           hint},
      {"peaks of one grid point",
       four_zel,
       {"stereonet", "--peaks", "2", "-o", out, zel, distance_name(), index_name(), "1"},
       status_usage,
       "stereonet: --peaks marks the overview of all grid points: give --all, not a grid point" +
           hint},
      {"clusters of one grid point",
       four_zel,
       {"stereonet", "--clusters=" + path("labels.csv"), "-o", out, zel, distance_name(),
        index_name(), "1"},
       status_usage,
       "stereonet: --clusters marks the overview of all grid points: give --all, not a grid "
       "point" +
           hint},
      {"no peaks",
       four_zel,
       {"stereonet", "--all", "--peaks=0", "-o", out, zel, distance_name(), index_name()},
       status_usage,
       "stereonet: --peaks takes a whole number from 1 to 999, not '0'\n"},
      {"too many peaks",
       four_zel,
       {"stereonet", "--all", "--peaks", "1000", "-o", out, zel, distance_name(), index_name()},
       status_usage,
       "stereonet: --peaks takes a whole number from 1 to 999, not '1000'\n"},
      {"labels of another run",
       four_zel,
       {"stereonet", "--all", "--clusters", path("labels.csv"), "-o", out, zel, distance_name(),
        index_name()},
       status_failed,
       "stereonet: " + path("labels.csv") + " labels 3 of the 4 grid points of the result files\n"},
  };
  // Three rows for a pair of four grid points. This drives the "labels of another run" case.
  write(path("labels.csv"), "index,label\n1,0\n2,0\n3,-1\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ZEL file is removed before each case and written only when there is text. The "missing
    // ZEL file" case therefore finds none.
    std::filesystem::remove(zel);
    if (!c.zel_text.empty()) write(zel, c.zel_text);
    EXPECT_EQ(c.status, run(c.args));
    EXPECT_EQ("zel_inspect: " + c.message, err());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(svg_temporary_name(out)));
  }

  // A file of the picture's name that the inspector did not write stays.
  write(zel, four_zel);
  // A file that does not begin like the inspector's pictures must survive a refusal byte for byte.
  write(out, foreign);
  EXPECT_EQ(status_failed, run(args("1")));
  EXPECT_EQ("zel_inspect: stereonet: will not replace " + out +
                ": it is not an SVG picture written by zel_inspect\n",
            err());
  EXPECT_EQ(foreign, contents(out));
}

TEST_F(StereonetCommand, MarksPeaksAndClustersOnTheOverview) {
  write(path("run.zel"), four_zel);
  // Grid point 1 is denser than its neighbours 3 and 4; 2 stands alone.
  write(path("labels.csv"), "index,label\n1,0\n2,-1\n3,0\n4,5\n");
  std::vector<std::string> all = args("");
  all.insert(all.begin() + 1, {"--all", "--peaks", "5", "--clusters", path("labels.csv")});
  ASSERT_EQ(status_ok, run(all)) << err();
  const std::string svg = contents(path("n.svg"));
  EXPECT_EQ(2u, occurrences(svg, "class=\"peak\""));
  EXPECT_NE(std::string::npos, svg.find(">1: 1 (3), &#963;1 10/20, &#963;3 200/40<"));
  EXPECT_NE(std::string::npos, svg.find(">2: 2 (1), &#963;1 210/10, &#963;3 120/70<"));
  EXPECT_NE(std::string::npos, svg.find("2 clusters of " + path("labels.csv")));
  EXPECT_NE(std::string::npos, svg.find(">cluster 0: 2 points, mean &#963;1 "));
  EXPECT_NE(std::string::npos, svg.find(">cluster 5: 1 point, mean &#963;1 "));
  EXPECT_NE(std::string::npos, svg.find("noise: 1 grid point<"));
  EXPECT_EQ(2u, occurrences(svg, "class=\"mean-s1\""));
  EXPECT_EQ(4u, occurrences(svg, "class=\"s1\""));
  EXPECT_EQ("", err());
}

// Both files are cut to the same length, so the walk stops at the end of the common records. Grid
// point 1 lies in a whole group and is still drawn. Grid point 3 and --all need groups past the
// end.
TEST_F(StereonetCommand, AnEarlyEndDrawsOnlyWholeGroups) {
  pair_bytes p = four_points();
  p.distances.resize(4 * 6);  // the run ended after grid point 2
  p.indices.resize(4 * 6);
  write_pair(p);
  write(path("run.zel"), four_zel);
  EXPECT_EQ(status_ok, run(args("1"))) << err();
  EXPECT_EQ(2u, occurrences(contents(path("n.svg")), "class=\"s1\""));
  std::filesystem::remove(path("n.svg"));

  std::vector<std::string> all = args("");
  all.insert(all.begin() + 1, "--all");
  for (const auto& a : {args("3"), all}) {
    // Each refusal reports the status incomplete, names how far the run got and gives the trim
    // hint. No picture is written.
    EXPECT_EQ(status_incomplete, run(a));
    EXPECT_EQ(
        "zel_inspect: stereonet: incomplete: the run ended after grid point 2 of 4\n"
        "zel_inspect: hint: 'zel_inspect trim " +
            distance_name() + " " + index_name() +
            "' cuts both files back to the groups whole in both, a pair that every "
            "reader takes\n",
        err());
    EXPECT_FALSE(std::filesystem::exists(path("n.svg")));
  }
}

// Two kinds of file may be replaced: one opening with svg_opening, here a stats histogram, and a
// stereonet written earlier.
TEST_F(StereonetCommand, ReplacesItsOwnPicturesOfEitherKind) {
  write(path("run.zel"), four_zel);
  // A histogram of stats, then a stereonet over it, then a stereonet again.
  write(path("n.svg"), std::string(svg_opening) + "<svg/>\n");
  ASSERT_EQ(status_ok, run(args("1"))) << err();
  ASSERT_EQ(status_ok, run(args("3"))) << err();
  EXPECT_NE(std::string::npos, contents(path("n.svg")).find("Grid point 3:"));
}

}  // namespace
