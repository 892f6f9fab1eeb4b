// Kamb counts on a grid of nodes, each node trying only the axes of the
// cube cells near it and near its opposite, and the contour lines by
// marching squares.

#include "inspect/kamb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The round multiples of sigma a step between levels may take, finest
// first.
constexpr int step_multiples[] = {2, 4, 10, 20, 40, 100, 200, 400, 1000, 2000, 4000, 10000};

// The edges of the grid: the one from node (row, column) to its right
// neighbour is 2 (row nodes + column), the one to the node below it that
// plus 1.
int across_edge(int nodes, int row, int column) { return 2 * (row * nodes + column); }
int down_edge(int nodes, int row, int column) { return 2 * (row * nodes + column) + 1; }

// Where level crosses the edge, by linear interpolation between its ends.
net_position crossing(const kamb_grid& grid, int edge, double level) {
  const int node = edge / 2;
  const int row = node / grid.nodes, column = node % grid.nodes;
  const int row2 = edge % 2 == 1 ? row + 1 : row;
  const int column2 = edge % 2 == 1 ? column : column + 1;
  const double a = grid.at(row, column), b = grid.at(row2, column2);
  const double f = (level - a) / (b - a);
  const net_position p = grid.node(row, column), q = grid.node(row2, column2);
  return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
}

using segment = std::array<int, 2>;  // the two edges it joins

// The pieces of line in the cell whose top left node is (row, column).
void cell_segments(const kamb_grid& grid, int row, int column, double level,
                   std::vector<segment>* out) {
  const int n = grid.nodes;
  // Corners clockwise from the top left, and the edge after each.
  const bool high[4] = {grid.at(row, column) >= level, grid.at(row, column + 1) >= level,
                        grid.at(row + 1, column + 1) >= level, grid.at(row + 1, column) >= level};
  const int edge[4] = {across_edge(n, row, column), down_edge(n, row, column + 1),
                       across_edge(n, row + 1, column), down_edge(n, row, column)};
  std::vector<int> crossed;
  for (int k = 0; k < 4; ++k) {
    if (high[k] != high[(k + 1) % 4]) crossed.push_back(edge[k]);
  }
  if (crossed.size() == 2) {
    out->push_back({crossed[0], crossed[1]});
  } else if (crossed.size() == 4) {
    // A saddle: the cell's mean decides whether the high corners join
    // across it; the two corners unlike the centre are then cut off, each
    // by a line between its own two edges.
    const double mean = (grid.at(row, column) + grid.at(row, column + 1) +
                         grid.at(row + 1, column + 1) + grid.at(row + 1, column)) /
                        4;
    const int first = (mean >= level) == high[0] ? 1 : 0;
    for (int k : {first, first + 2}) out->push_back({edge[(k + 3) % 4], edge[k]});
  }
}

// Joins segments that share an edge into lines: open ones from their free
// ends first, then the closed ones.
std::vector<contour_line> joined(const kamb_grid& grid, const std::vector<segment>& segments,
                                 double level) {
  std::vector<std::array<int, 2>> touching(
      2 * static_cast<std::size_t>(grid.nodes) * static_cast<std::size_t>(grid.nodes), {-1, -1});
  for (std::size_t s = 0; s < segments.size(); ++s) {
    for (int e : segments[s]) {
      auto& t = touching[static_cast<std::size_t>(e)];
      t[t[0] < 0 ? 0 : 1] = static_cast<int>(s);
    }
  }
  std::vector<bool> used(segments.size(), false);
  std::vector<contour_line> lines;
  const auto walk = [&](int s, int from) {
    contour_line line{crossing(grid, from, level)};
    while (s >= 0 && !used[static_cast<std::size_t>(s)]) {
      used[static_cast<std::size_t>(s)] = true;
      const segment& g = segments[static_cast<std::size_t>(s)];
      const int to = g[0] == from ? g[1] : g[0];
      line.push_back(crossing(grid, to, level));
      const auto& t = touching[static_cast<std::size_t>(to)];
      s = t[0] == s ? t[1] : t[0];
      from = to;
    }
    lines.push_back(std::move(line));
  };
  for (std::size_t s = 0; s < segments.size(); ++s) {
    for (int e : segments[s]) {
      if (!used[s] && touching[static_cast<std::size_t>(e)][1] < 0) walk(static_cast<int>(s), e);
    }
  }
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (!used[s]) walk(static_cast<int>(s), segments[s][0]);
  }
  return lines;
}

double dot(const unit_vector& a, const unit_vector& c) {
  return a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
}

kamb_grid empty_grid(std::size_t axes, int nodes) {
  kamb_grid grid;
  grid.nodes = nodes;
  grid.cone = kamb_cone_for(std::max<std::size_t>(1, axes));
  grid.counts.reserve(static_cast<std::size_t>(nodes) * static_cast<std::size_t>(nodes));
  return grid;
}

// The axes sorted into the cells of a cube grid over [-1, 1]^3 at least as
// wide as the chord of the counting cone, sqrt(2 A): an axis within the
// cone of c lies in c's cell or one beside it, or in -c's or one beside
// that, so that a node looks at a few hundred axes in place of all of them.
class axis_buckets {
 public:
  axis_buckets(const std::vector<unit_vector>& axes, const kamb_cone& cone)
      : axes_(axes), cosine_(cone.cosine) {
    // A hair wider than the chord, against rounding at a cell's edge.
    const double chord = std::sqrt(2 * cone.area) * 1.001;
    side_ = std::clamp(static_cast<int>(2 / chord), 1, most_cells);
    width_ = 2.0 / side_;
    std::vector<std::size_t> cell(axes.size());
    starts_.assign(static_cast<std::size_t>(side_) * side_ * side_ + 1, 0);
    for (std::size_t k = 0; k < axes.size(); ++k) {
      cell[k] = cell_of(index(axes[k][0]), index(axes[k][1]), index(axes[k][2]));
      ++starts_[cell[k] + 1];
    }
    for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    order_.resize(axes.size());
    std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t k = 0; k < axes.size(); ++k) order_[next[cell[k]]++] = k;
  }

  // The axes a with |a . c| >= cosine: those about c and those about -c,
  // apart since the cone is narrower than a right angle.
  std::int64_t count(const unit_vector& c) const {
    std::int64_t n = 0;
    for (double sign : {1.0, -1.0}) {
      const int i = index(sign * c[0]), j = index(sign * c[1]), k = index(sign * c[2]);
      for (int x = std::max(0, i - 1); x <= std::min(side_ - 1, i + 1); ++x) {
        for (int y = std::max(0, j - 1); y <= std::min(side_ - 1, j + 1); ++y) {
          for (int z = std::max(0, k - 1); z <= std::min(side_ - 1, k + 1); ++z) {
            const std::size_t cell = cell_of(x, y, z);
            for (std::size_t at = starts_[cell]; at < starts_[cell + 1]; ++at) {
              n += sign * dot(axes_[order_[at]], c) >= cosine_;
            }
          }
        }
      }
    }
    return n;
  }

 private:
  // Enough cells across for a million axes' cones, few enough to stay small.
  static constexpr int most_cells = 64;

  int index(double v) const { return std::clamp(static_cast<int>((v + 1) / width_), 0, side_ - 1); }
  std::size_t cell_of(int x, int y, int z) const {
    return (static_cast<std::size_t>(x) * side_ + static_cast<std::size_t>(y)) * side_ +
           static_cast<std::size_t>(z);
  }

  const std::vector<unit_vector>& axes_;
  double cosine_;
  int side_ = 1;
  double width_ = 2;
  std::vector<std::size_t> starts_;  // the first of each cell's axes in order_
  std::vector<std::size_t> order_;   // the axes cell by cell
};

}  // namespace

kamb_cone kamb_cone_for(std::size_t n) {
  const double count = static_cast<double>(n);
  kamb_cone cone;
  cone.area = kamb_k * kamb_k / (count + kamb_k * kamb_k);
  // A cone about an axis and its opposite covers 1 - cos of the
  // hemisphere.
  cone.cosine = 1 - cone.area;
  cone.expected = count * cone.area;
  cone.sigma = std::sqrt(count * cone.area * (1 - cone.area));
  return cone;
}

int kamb_nodes(const kamb_cone& cone, int fewest, int most) {
  const double radius = std::acos(std::clamp(cone.cosine, -1.0, 1.0));
  const double wanted = std::ceil(2 / std::max(radius, 1e-9)) + 1;
  return static_cast<int>(
      std::clamp(wanted, static_cast<double>(fewest), static_cast<double>(most)));
}

net_position kamb_grid::node(int row, int column) const {
  const double step = 2.0 / (nodes - 1);
  return {-1 + step * column, -1 + step * row};
}

bool kamb_grid::inside(int row, int column) const {
  const net_position p = node(row, column);
  return p.x * p.x + p.y * p.y <= 1 + 1e-12;
}

kamb_grid kamb_counts(const std::vector<unit_vector>& axes, int nodes) {
  kamb_grid grid = empty_grid(axes.size(), nodes);
  const axis_buckets buckets(axes, grid.cone);
  for (int row = 0; row < nodes; ++row) {
    for (int column = 0; column < nodes; ++column) {
      grid.counts.push_back(static_cast<double>(buckets.count(net_vector(grid.node(row, column)))));
    }
  }
  return grid;
}

kamb_grid kamb_counts_reference(const std::vector<unit_vector>& axes, int nodes) {
  kamb_grid grid = empty_grid(axes.size(), nodes);
  for (int row = 0; row < nodes; ++row) {
    for (int column = 0; column < nodes; ++column) {
      const unit_vector c = net_vector(grid.node(row, column));
      std::int64_t count = 0;
      for (const unit_vector& a : axes) count += std::abs(dot(a, c)) >= grid.cone.cosine;
      grid.counts.push_back(static_cast<double>(count));
    }
  }
  return grid;
}

kamb_maximum kamb_peak(const kamb_grid& grid) {
  kamb_maximum best;
  bool found = false;
  for (int row = 0; row < grid.nodes; ++row) {
    for (int column = 0; column < grid.nodes; ++column) {
      if (!grid.inside(row, column) || (found && grid.at(row, column) <= best.count)) continue;
      best = {grid.at(row, column), grid.node(row, column)};
      found = true;
    }
  }
  return best;
}

std::vector<contour_line> contour_lines(const kamb_grid& grid, double level) {
  std::vector<segment> segments;
  for (int row = 0; row + 1 < grid.nodes; ++row) {
    for (int column = 0; column + 1 < grid.nodes; ++column) {
      cell_segments(grid, row, column, level, &segments);
    }
  }
  return joined(grid, segments, level);
}

int contour_multiple(const kamb_cone& cone, double top, int most) {
  int multiple = step_multiples[0];
  for (int m : step_multiples) {
    multiple = m;
    if (cone.expected + (most + 1) * m * cone.sigma >= top) break;
  }
  return multiple;
}

std::vector<double> contour_levels(const kamb_cone& cone, double top, int multiple) {
  std::vector<double> levels;
  for (int j = 1;; ++j) {
    const double level = cone.expected + j * multiple * cone.sigma;
    if (level >= top || !(cone.sigma > 0)) break;
    levels.push_back(level);
  }
  return levels;
}
