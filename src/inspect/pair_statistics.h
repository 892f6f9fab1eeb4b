// The figures of a pair that stats shows: how many neighbours the grid
// points have, and how the distances of the pairs spread over [0, t), as
// text and as a small SVG bar chart. Rendering is pure; the command walks
// the files and fills the figures.

#ifndef ZEL_INSPECT_PAIR_STATISTICS_H
#define ZEL_INSPECT_PAIR_STATISTICS_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct pair_statistics {
  std::int32_t ngp = 0;
  float threshold = 1;
  std::int64_t groups = 0;                      // whole groups taken: NGP for a complete pair
  std::map<std::int32_t, std::int64_t> counts;  // neighbour count -> grid points with it
  std::vector<std::int64_t> bins;               // pairs per equal part of [0, t), each pair once
};

// The part of [0, t) of bins equal parts that d falls in; values outside
// go to the nearest end.
int bin_of(float d, float threshold, int bins);

// The smallest count that at least the fraction q of the grid points do not
// exceed (q in (0, 1]); 0 when there are no groups.
std::int32_t count_quantile(const pair_statistics& s, double q);

std::int64_t pair_count(const pair_statistics& s);

std::string render_statistics(const pair_statistics& s);

// "1 pair", "2 pairs".
std::string pairs_text(std::int64_t n);

// How the histogram begins. stats --svg and stereonet replace a file only
// when it begins so or as a stereonet does (stereonet_svg_opening), that
// is, only a picture that the inspector wrote itself.
constexpr std::string_view svg_opening =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- zel_inspect: histogram of the distances of a pair of result files -->\n";

// The size of the picture's labels, and where the count axis's title,
// "pairs", drawn upright along the left edge, ends on the right.
constexpr double svg_font_size = 12;
constexpr double svg_count_title_right = 22;

// A self-contained SVG document beginning with svg_opening: one bar per
// bin, the count axis with round ticks, the distance axis with ticks on bin
// edges and, along the top, the same axis as the angle between the stress
// tensors in degrees; title names the pair.
std::string render_distance_svg(const pair_statistics& s, std::string_view title);

#endif  // ZEL_INSPECT_PAIR_STATISTICS_H
