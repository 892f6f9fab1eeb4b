// The fast neighbour search: parallel computation, ordered writing.

#include "search/fast_search.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "console/console_output.h"
#include "platform/platform.h"
#include "run/error_stop.h"
#include "search/distance_kernel.h"
#include "search/exact_threshold.h"
#include "search/kd_tree.h"
#include "search/neighbour_order.h"
#include "search/result_file.h"

namespace {

// Below this many grid points a tree costs more than it saves.
constexpr std::size_t tree_from_points = 2048;
// The tree pays only while it prunes most of the points: with more than
// this share of all points as neighbours, brute force is faster.
constexpr double tree_until_share = 0.125;
constexpr std::size_t sample_points = 64;

constexpr std::uint32_t unit_points = 256;
constexpr std::size_t chunk_points = 64;
constexpr std::size_t chunk_keys = std::size_t{1} << 16;
// Neighbour keys that may wait in one unit's queue before its worker waits
// for the writer: this bounds the memory of the search whatever t is.
constexpr std::size_t slot_key_budget = std::size_t{1} << 20;

const char* const failure_start = "Memory allocation error for ent";
const char* const failure_grow = "Memory allocation error for new";

struct search_context {
  const grid_point* points;
  std::size_t count;
  double limit;  // the exact sum limit of the threshold
  bool use_tree;
  kd_tree tree;
  std::vector<float> columns[coordinate_count];  // brute force: coordinates in index order
};

struct worker_space {
  kd_query_space query;
  std::vector<std::uint32_t> hits;
  std::vector<double> sums;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint64_t> scratch;
};

// The ordered neighbours of grid point i (0-based) into space.keys.
void find_neighbours(const search_context& c, std::uint32_t i, worker_space& space) {
  space.keys.clear();
  const float* query = c.points[i].x;
  auto add = [&](std::uint32_t j, double sum) {
    if (j != i) space.keys.push_back(neighbour_key(static_cast<float>(std::sqrt(sum)), j + 1));
  };
  if (c.use_tree) {
    kd_within(c.tree, query, c.limit, space.query, add);
  } else {
    if (space.hits.size() < c.count) {
      space.hits.resize(c.count);
      space.sums.resize(c.count);
    }
    coordinate_columns all;
    for (int k = 0; k < coordinate_count; ++k) all.column[k] = c.columns[k].data();
    std::size_t n = collect_below(query, all, c.count, c.limit, space.hits.data(), space.sums.data());
    for (std::size_t m = 0; m < n; ++m) add(space.hits[m], space.sums[m]);
  }
  sort_neighbour_keys(space.keys, space.scratch);
}

// A run of consecutive grid points' groups, handed from a worker to the writer.
struct chunk {
  std::vector<std::uint32_t> counts;
  std::vector<std::uint64_t> keys;
  const char* failure = nullptr;  // the grid point after the last count could not be listed
};

struct slot {
  std::deque<chunk> chunks;
  std::size_t queued_keys = 0;
  bool complete = false;
};

struct pipeline {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<slot> slots;
  std::size_t unit_count = 0;
  std::size_t next_unit = 0;
  std::size_t written_units = 0;
  bool stop = false;
};

void hand_over(pipeline& p, slot& s, chunk& c) {
  std::unique_lock<std::mutex> hold(p.lock);
  p.changed.wait(hold, [&] { return p.stop || s.queued_keys <= slot_key_budget; });
  s.queued_keys += c.keys.size();
  s.chunks.push_back(std::move(c));
  c = chunk{};
  p.changed.notify_all();
}

void compute_unit(const search_context& c, pipeline& p, std::size_t unit, worker_space& space) {
  slot& s = p.slots[unit % p.slots.size()];
  const std::size_t first = unit * unit_points;
  const std::size_t last = std::min(c.count, first + unit_points);
  chunk current;
  for (std::size_t i = first; i < last; ++i) {
    const char* failure = failure_start;
    try {
      current.counts.reserve(chunk_points);
      failure = failure_grow;
      find_neighbours(c, static_cast<std::uint32_t>(i), space);
      current.keys.insert(current.keys.end(), space.keys.begin(), space.keys.end());
      failure = failure_start;
      current.counts.push_back(static_cast<std::uint32_t>(space.keys.size()));
    } catch (const std::bad_alloc&) {
      current.failure = failure;
      hand_over(p, s, current);
      break;
    }
    if (current.counts.size() >= chunk_points || current.keys.size() >= chunk_keys) {
      hand_over(p, s, current);
      std::lock_guard<std::mutex> hold(p.lock);
      if (p.stop) return;
    }
  }
  if (!current.counts.empty()) hand_over(p, s, current);
  std::lock_guard<std::mutex> hold(p.lock);
  s.complete = true;
  p.changed.notify_all();
}

void run_worker(const search_context& c, pipeline& p) {
  worker_space space;
  for (;;) {
    std::size_t unit;
    {
      std::unique_lock<std::mutex> hold(p.lock);
      p.changed.wait(hold, [&] {
        return p.stop || p.next_unit >= p.unit_count ||
               p.next_unit < p.written_units + p.slots.size();
      });
      if (p.stop || p.next_unit >= p.unit_count) return;
      unit = p.next_unit++;
    }
    compute_unit(c, p, unit, space);
  }
}

// Stops and joins the workers however the writer leaves: a fatal report
// in the tests ends by an exception, and no thread may outlive the search.
struct worker_pool {
  pipeline& p;
  std::vector<std::thread> threads;
  ~worker_pool() {
    {
      std::lock_guard<std::mutex> hold(p.lock);
      p.stop = true;
    }
    p.changed.notify_all();
    for (std::thread& t : threads) t.join();
  }
};

// Writes one chunk's groups; point is the 1-based index of its first grid point.
void write_chunk(const chunk& c, std::int64_t& point, grid_points& points, std::int32_t ngp,
                 search_output& out) {
  std::size_t key = 0;
  for (std::uint32_t count : c.counts) {
    ++out.record;
    write_record(*out.distances, out.record, static_cast<std::int32_t>(count));
    write_record(*out.indices, out.record, static_cast<std::int32_t>(count));
    for (std::uint32_t k = 0; k < count; ++k, ++key) {
      ++out.record;
      write_record(*out.distances, out.record, key_distance(c.keys[key]));
      write_record(*out.indices, out.record, static_cast<std::int32_t>(key_index(c.keys[key])));
    }
    finish_group(point, ngp);
    ++point;
  }
  if (c.failure != nullptr) error_stop(points, "main", c.failure);
}

bool tree_pays(const search_context& c) {
  worker_space space;
  std::size_t found = 0;
  const std::size_t step = c.count / sample_points;
  for (std::size_t s = 0; s < sample_points; ++s) {
    kd_within(c.tree, c.points[s * step].x, c.limit, space.query,
              [&](std::uint32_t, double) { ++found; });
  }
  return static_cast<double>(found) / sample_points < tree_until_share * static_cast<double>(c.count);
}

}  // namespace

void fast_search(grid_points& points, std::int32_t ngp, float threshold, search_output& output,
                 const search_settings& settings) {
  if (ngp <= 0) return;
  search_context c;
  c.points = points.data.get();
  c.count = static_cast<std::size_t>(ngp);
  c.limit = exact_sum_limit(threshold);
  c.use_tree = settings.method == search_method::kd_tree ||
               (settings.method == search_method::automatic && c.count >= tree_from_points);
  if (c.use_tree) {
    c.tree = build_kd_tree(c.points, c.count);
    if (settings.method == search_method::automatic && !tree_pays(c)) {
      c.use_tree = false;
      c.tree = kd_tree{};
    }
  }
  if (!c.use_tree) {
    for (int k = 0; k < coordinate_count; ++k) {
      c.columns[k].resize(c.count);
      for (std::size_t m = 0; m < c.count; ++m) c.columns[k][m] = c.points[m].x[k];
    }
  }

  unsigned threads = settings.threads != 0 ? settings.threads : platform::usable_cores();
  threads = std::max(1u, threads);
  pipeline p;
  p.unit_count = (c.count + unit_points - 1) / unit_points;
  p.slots.resize(2 * threads + 2);
  worker_pool pool{p, {}};
  for (unsigned t = 0; t < threads; ++t) pool.threads.emplace_back(run_worker, std::cref(c), std::ref(p));

  std::int64_t point = 1;
  for (std::size_t unit = 0; unit < p.unit_count; ++unit) {
    slot& s = p.slots[unit % p.slots.size()];
    for (;;) {
      chunk c_next;
      {
        std::unique_lock<std::mutex> hold(p.lock);
        p.changed.wait(hold, [&] { return !s.chunks.empty() || s.complete; });
        if (s.chunks.empty()) {
          s.complete = false;
          ++p.written_units;
          p.changed.notify_all();
          break;
        }
        c_next = std::move(s.chunks.front());
        s.chunks.pop_front();
        s.queued_keys -= c_next.keys.size();
        p.changed.notify_all();
      }
      write_chunk(c_next, point, points, ngp, output);
    }
  }
}
