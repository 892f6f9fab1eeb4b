// The fast neighbour search: parallel computation, ordered writing.

#include "search/fast_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "io/result_file.h"
#include "io/result_output.h"
#include "io/side_by_side.h"
#include "model/thread_group.h"
#include "platform/platform.h"
#include "search/distance_kernel.h"
#include "search/exact_threshold.h"
#include "search/kd_tree.h"
#include "search/neighbour_order.h"
#include "search/parallel_tasks.h"

namespace {

// Below this many grid points a tree costs more than it saves.
constexpr std::size_t tree_from_points = 2048;
// The tree pays only while it prunes most of the points: with more than
// this share of all points as neighbours, brute force is faster.
constexpr double tree_until_share = 0.125;
constexpr std::size_t sample_points = 256;

// Neighbour keys waiting to be written, or being collected, take at most
// this much memory: 48 bytes per grid point, at least 32 MiB.
constexpr std::size_t key_bytes_per_point = 48;
constexpr std::size_t least_key_bytes = std::size_t{32} << 20;

// Batches are computed whole in tree order when they fit; otherwise their
// groups stream to the writer in chunks of this size.
constexpr std::size_t chunk_points = 64;
constexpr std::size_t chunk_keys = std::size_t{1} << 16;
// Tree batches start at the first size, so that the first groups are soon
// written, and double from batch to batch up to the most: the larger a
// batch, the closer together its queries lie in the tree, and the more of
// them find their leaf in the cache.
constexpr std::size_t first_batch_points = std::size_t{1} << 16;
constexpr std::size_t most_batch_points = std::size_t{1} << 20;
constexpr std::size_t brute_batch_points = 64;
constexpr std::size_t prefetch_ahead = 4;

const char* const failure_start = "Memory allocation error for ent";
const char* const failure_grow = "Memory allocation error for new";

struct search_context {
  const grid_point* points;
  std::size_t count;
  double limit;  // the exact sum limit of the threshold
  bool use_tree;
  kd_tree tree;
  // Each grid point's place in the tree: a batch's points taken in this
  // order are near one another, so each query finds the tree in the cache.
  std::vector<std::uint32_t, unfilled_allocator<std::uint32_t>> tree_position;
  std::vector<point_block> blocks;  // brute force: the points in index order
  std::size_t batch_key_cap;        // the keys one batch, or one waiting queue, may hold
};

struct worker_space {
  kd_query_space query;
  std::vector<std::uint32_t> hits;
  std::vector<double> sums;
  std::vector<std::uint64_t> keys;  // the first key_count hold the neighbours found
  std::size_t key_count = 0;
  sort_space sorting;
  std::vector<std::uint64_t> queue;  // a batch's grid points in tree order
};

// A place in the tree that holds no point: the grid point's place is not
// known.
constexpr std::size_t unknown_place = ~std::size_t{0};

// The neighbours of grid point i (0-based) into space.keys, in no order.
// place is its place in the tree, when the caller has it at hand, or else
// unknown_place.
void find_neighbours(const search_context& c, std::uint32_t i, std::size_t place,
                     worker_space& space) {
  space.key_count = 0;
  const float* query = c.points[i].x;
  const std::uint32_t* hits;
  const double* sums;
  std::size_t n;
  if (c.use_tree) {
    // A point of the tree starts from the smallest node around it that
    // holds all its neighbours: where they are few, the walk down from the
    // root would cost more than finding them. Its coordinates are then
    // read from its block, the same bits as in the grid point array, where
    // queries taken in tree order find them in the cache; the array, read
    // in that order, would cost a wait for memory per query.
    std::uint32_t start = 0;
    float own[coordinate_count];
    if (place < c.tree.blocks.size() * block_points) {
      const point_block& block = c.tree.blocks[place / block_points];
      const std::size_t lane = place % block_points;
      if (block.index[lane] == i) {
        for (int k = 0; k < coordinate_count; ++k) own[k] = block.x[k][lane];
        query = own;
        start = kd_start(c.tree, place / block_points, query, c.limit);
      }
    }
    n = kd_within(c.tree, query, c.limit, space.query, start);
    hits = space.query.hits.data();
    sums = space.query.sums.data();
  } else {
    const std::size_t blocks = c.blocks.size();
    // Each table on its own test: after a refused allocation one of them
    // may have grown without the other.
    if (space.hits.size() < blocks * block_points) space.hits.resize(blocks * block_points);
    if (space.sums.size() < blocks * block_points) space.sums.resize(blocks * block_points);
    n = collect_below(query, c.blocks.data(), blocks, c.limit, space.hits.data(),
                      space.sums.data());
    hits = space.hits.data();
    sums = space.sums.data();
  }
  if (space.keys.size() < n) space.keys.resize(std::max(n, 2 * space.keys.size()));
  space.key_count = make_keys(hits, sums, n, i, space.keys.data());
}

// Consecutive grid points' groups, handed from a worker to the writer.
// The neighbours are kept as the records they become, distance bits and
// 1-based indices, so that the writer hands them to the system as they are.
struct chunk {
  std::vector<std::uint32_t> counts;   // in index order
  std::vector<std::uint32_t> offsets;  // where each group starts; empty: in sequence
  std::unique_ptr<std::uint32_t[]> distances;
  std::unique_ptr<std::uint32_t[]> indices;
  std::size_t record_count = 0;
  std::size_t record_room = 0;
  const char* failure = nullptr;  // the grid point after the last count could not be listed

  std::size_t size() const { return record_count; }
  // Room for n more records at the end, for the sort to fill. They have no
  // value before: a vector would first fill them with zeros.
  sorted_records extend(std::size_t n) {
    if (record_count + n > record_room) {
      const std::size_t room = std::max(record_count + n, 2 * record_room);
      std::unique_ptr<std::uint32_t[]> more_distances =
          std::make_unique_for_overwrite<std::uint32_t[]>(room);
      std::unique_ptr<std::uint32_t[]> more_indices =
          std::make_unique_for_overwrite<std::uint32_t[]>(room);
      std::copy(distances.get(), distances.get() + record_count, more_distances.get());
      std::copy(indices.get(), indices.get() + record_count, more_indices.get());
      distances = std::move(more_distances);
      indices = std::move(more_indices);
      record_room = room;
    }
    const sorted_records at{distances.get() + record_count, indices.get() + record_count};
    record_count += n;
    return at;
  }
};

// Sorts the neighbours found into the end of out.
void add_sorted(const search_context& c, worker_space& space, chunk& out) {
  const std::size_t n = space.key_count;
  sort_neighbour_keys(space.keys.data(), n, out.extend(n), space.sorting, !c.use_tree);
}

struct slot {
  std::deque<chunk> chunks;
  std::size_t queued_keys = 0;
  bool complete = false;
  // Set when the worker ran out of memory outside a grid point's list: the
  // grid point after the chunks handed over could not be listed.
  const char* failure = nullptr;
};

struct pipeline {
  std::mutex lock;
  // The writer and the workers wait apart, and each side is woken only
  // while it waits: a chunk taken or handed over then wakes no thread that
  // has nothing to do with it.
  std::condition_variable writer_wake;
  std::condition_variable worker_wake;
  bool writer_waiting = false;
  unsigned workers_waiting = 0;
  unsigned workers = 0;  // started
  std::vector<slot> slots;
  std::size_t count = 0;
  std::size_t next_point = 0;  // the first grid point no batch has taken
  std::size_t next_batch = 0;
  std::size_t written_batches = 0;
  std::size_t batch_points = 1;  // the size of the next batch taken
  std::size_t batch_limit = 1;   // and the most that batches may grow to
  bool stop = false;
  // Chunks the writer is done with, kept with their memory: fresh memory
  // for every batch would cost the system a page fault per 4 KiB.
  std::vector<chunk> spare;
  std::size_t most_spare = 0;
};

// Waits on the workers' side until ready(); p.lock is held by hold.
template <typename Ready>
void wait_as_worker(pipeline& p, std::unique_lock<std::mutex>& hold, const Ready& ready) {
  ++p.workers_waiting;
  p.worker_wake.wait(hold, ready);
  --p.workers_waiting;
}

// Both with p.lock held.
void wake_writer(pipeline& p) {
  if (p.writer_waiting) p.writer_wake.notify_one();
}
void wake_workers(pipeline& p) {
  if (p.workers_waiting > 0) p.worker_wake.notify_all();
}

chunk take_spare(pipeline& p) {
  std::lock_guard<std::mutex> hold(p.lock);
  if (p.spare.empty()) return chunk{};
  chunk c = std::move(p.spare.back());
  p.spare.pop_back();
  return c;
}

void give_back(pipeline& p, chunk&& c) {
  c.counts.clear();
  c.offsets.clear();
  c.record_count = 0;
  c.failure = nullptr;
  std::lock_guard<std::mutex> hold(p.lock);
  if (p.spare.size() >= p.most_spare) return;
  try {
    p.spare.push_back(std::move(c));
  } catch (const std::bad_alloc&) {
    // Not kept: the next batch asks for fresh memory instead.
  }
}

void hand_over(const search_context& c, pipeline& p, slot& s, chunk& ready) {
  std::unique_lock<std::mutex> hold(p.lock);
  wait_as_worker(p, hold, [&] { return p.stop || s.queued_keys <= c.batch_key_cap; });
  s.chunks.push_back(std::move(ready));
  s.queued_keys += s.chunks.back().size();
  wake_writer(p);
  hold.unlock();
  ready = take_spare(p);
}

// Computes grid points first..last-1 in tree order into one chunk. False
// when their keys would exceed the batch's cap, or memory ran out: the
// batch is then computed again in index order, streaming.
bool compute_in_tree_order(const search_context& c, std::size_t first, std::size_t last,
                           worker_space& space, chunk& out) {
  try {
    const std::size_t n = last - first;
    // Each grid point's tree position above its index.
    space.queue.resize(n);
    for (std::size_t i = first; i < last; ++i) {
      space.queue[i - first] = static_cast<std::uint64_t>(c.tree_position[i]) << 32 | i;
    }
    // A radix sort: a comparison sort of a million keys took as long as a
    // tenth of their searches.
    sort_by_high_bits(space.queue, space.sorting,
                      static_cast<unsigned>(
                          std::bit_width(std::max(c.count, c.tree.blocks.size() * block_points))));
    out.counts.assign(n, 0);
    out.offsets.assign(n, 0);
    for (std::size_t m = 0; m < n; ++m) {
      const auto i = static_cast<std::uint32_t>(space.queue[m]);
      // The block of a query a few ahead, which its own search reads
      // first: it then comes from memory while this one is computed.
      // Points outside the tree come last, and have no block.
      if (m + prefetch_ahead < n) {
        const std::size_t ahead = (space.queue[m + prefetch_ahead] >> 32) / block_points;
        if (ahead < c.tree.blocks.size()) {
          const char* block = reinterpret_cast<const char*>(&c.tree.blocks[ahead]);
          for (std::size_t line = 0; line < sizeof(point_block); line += 64) {
            __builtin_prefetch(block + line);
          }
        }
      }
      find_neighbours(c, i, space.queue[m] >> 32, space);
      if (out.size() + space.key_count > c.batch_key_cap) return false;
      out.offsets[i - first] = static_cast<std::uint32_t>(out.size());
      out.counts[i - first] = static_cast<std::uint32_t>(space.key_count);
      add_sorted(c, space, out);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void compute_streaming(const search_context& c, pipeline& p, slot& s, std::size_t first,
                       std::size_t last, worker_space& space) {
  chunk current = take_spare(p);
  for (std::size_t i = first; i < last; ++i) {
    const char* failure = failure_start;
    try {
      current.counts.reserve(chunk_points);
      failure = failure_grow;
      find_neighbours(c, static_cast<std::uint32_t>(i),
                      c.tree_position.empty() ? unknown_place : c.tree_position[i], space);
      add_sorted(c, space, current);
      failure = failure_start;
      current.counts.push_back(static_cast<std::uint32_t>(space.key_count));
    } catch (const std::bad_alloc&) {
      current.failure = failure;
      break;
    }
    if (current.counts.size() >= chunk_points || current.size() >= chunk_keys) {
      hand_over(c, p, s, current);
      std::lock_guard<std::mutex> hold(p.lock);
      if (p.stop) return;
    }
  }
  if (!current.counts.empty() || current.failure != nullptr) hand_over(c, p, s, current);
  give_back(p, std::move(current));
}

void compute_batch(const search_context& c, pipeline& p, slot& s, std::size_t first,
                   std::size_t last, worker_space& space) {
  bool done = false;
  if (c.use_tree && last - first > 1) {
    chunk whole = take_spare(p);
    done = compute_in_tree_order(c, first, last, space, whole);
    if (done) {
      hand_over(c, p, s, whole);
      give_back(p, std::move(whole));
    } else {
      whole = chunk{};
      // The estimate was too low for this part of the grid: smaller batches.
      std::lock_guard<std::mutex> hold(p.lock);
      p.batch_limit = std::max<std::size_t>(1, std::min(p.batch_limit, last - first) / 2);
      p.batch_points = std::min(p.batch_points, p.batch_limit);
    }
  }
  if (!done) compute_streaming(c, p, s, first, last, space);
}

void run_worker(const search_context& c, pipeline& p) {
  worker_space space;
  for (;;) {
    std::size_t batch, first, last;
    {
      std::unique_lock<std::mutex> hold(p.lock);
      wait_as_worker(p, hold, [&] {
        return p.stop || p.next_point >= p.count ||
               p.next_batch < p.written_batches + p.slots.size();
      });
      if (p.stop || p.next_point >= p.count) return;
      batch = p.next_batch++;
      first = p.next_point;
      last = std::min(p.count, first + p.batch_points);
      p.next_point = last;
      p.batch_points = std::min(p.batch_limit, 2 * p.batch_points);
    }
    slot& s = p.slots[batch % p.slots.size()];
    const char* failure = nullptr;
    try {
      compute_batch(c, p, s, first, last, space);
    } catch (const std::bad_alloc&) {
      failure = failure_grow;
    }
    std::lock_guard<std::mutex> hold(p.lock);
    s.failure = failure;
    s.complete = true;
    wake_writer(p);
  }
}

// Stops and joins the workers however the writer leaves: a fatal report
// in the tests ends by an exception, and no thread may outlive the search.
struct worker_pool {
  pipeline& p;
  thread_group workers;
  void stop() {
    {
      std::lock_guard<std::mutex> hold(p.lock);
      p.stop = true;
    }
    p.worker_wake.notify_all();
    workers.join();
  }
  ~worker_pool() { stop(); }
};

// Writes one chunk's groups; point is the 1-based index of its first grid
// point, and afterwards that of the grid point after the last group written.
// False when an interrupt asks the search to stop after a group; the
// chunk's failure is then not the next thing to report.
bool write_chunk(const chunk& c, std::int64_t& point, std::int32_t ngp, search_output& out) {
  std::size_t at = 0;
  for (std::size_t g = 0; g < c.counts.size(); ++g) {
    const std::uint32_t count = c.counts[g];
    if (!c.offsets.empty()) at = c.offsets[g];
    ++out.record;
    write_record(*out.distances, out.record, static_cast<std::int32_t>(count));
    write_record(*out.indices, out.record, static_cast<std::int32_t>(count));
    write_paired_records(*out.distances, *out.indices, out.record + 1, c.distances.get() + at,
                         c.indices.get() + at, count);
    out.record += count;
    end_paired_group(*out.distances, *out.indices, out.record);
    at += count;
    const bool stop = finish_group(point, ngp);
    ++point;
    if (stop) return false;
  }
  return true;
}

// What the writer finds in a batch's slot.
enum class slot_news { chunk, batch_done, batch_failed };

// Waits for the next chunk of slot s, or for the end of its batch;
// *workers_wait tells whether half the workers or more were waiting for the
// writer then.
slot_news take_chunk(pipeline& p, slot& s, chunk& next, bool* workers_wait) {
  std::unique_lock<std::mutex> hold(p.lock);
  *workers_wait = 2 * p.workers_waiting >= p.workers;
  p.writer_waiting = true;
  p.writer_wake.wait(hold, [&] { return !s.chunks.empty() || s.complete; });
  p.writer_waiting = false;
  if (s.chunks.empty()) {
    if (s.failure != nullptr) return slot_news::batch_failed;
    s.complete = false;
    ++p.written_batches;
    wake_workers(p);
    return slot_news::batch_done;
  }
  next = std::move(s.chunks.front());
  s.chunks.pop_front();
  s.queued_keys -= next.size();
  wake_workers(p);
  return slot_news::chunk;
}

// Without a worker: one grid point computed here as a batch of its own,
// so that nothing waits for a writer that is busy.
void compute_here(const search_context& c, pipeline& p, slot& s, std::size_t first,
                  worker_space& own) {
  try {
    compute_streaming(c, p, s, first, first + 1, own);
  } catch (const std::bad_alloc&) {
    s.failure = failure_grow;
  }
  s.complete = true;
}

// Whether the writing is the slowest stage: at six or more of the last
// eight chunks taken, half the workers or more were waiting for the writer.
// Only then do the two files go to the system side by side: a second
// writing thread beside workers that are busy would only take a core from
// them.
struct writing_pace {
  unsigned recent = 0;  // a bit a chunk, the latest lowest: a worker waited

  bool note(bool workers_wait) {
    recent = (recent << 1 | (workers_wait ? 1u : 0u)) & 0xffu;
    return std::popcount(recent) >= 6;
  }
};

// The writer: the batches' chunks in batch order into the files, until the
// last grid point, an interrupt or a failure a worker reported. side, when
// there is one, is lent to the writing while it is the slowest stage.
search_outcome write_batches(const search_context& c, pipeline& p, bool workers, std::int32_t ngp,
                             search_output& output, side_by_side_writing* side) {
  std::int64_t point = 1;
  worker_space own;
  writing_pace pace;
  bool workers_wait = false;
  for (std::size_t batch = 0; static_cast<std::size_t>(point) <= c.count; ++batch) {
    slot& s = p.slots[batch % p.slots.size()];
    if (!workers) compute_here(c, p, s, static_cast<std::size_t>(point - 1), own);
    chunk next;
    for (slot_news news = take_chunk(p, s, next, &workers_wait); news != slot_news::batch_done;
         news = take_chunk(p, s, next, &workers_wait)) {
      if (news == slot_news::batch_failed) return out_of_memory(point - 1, s.failure);
      const bool writing_bound = pace.note(workers_wait);
      if (side != nullptr) side->lend(writing_bound);
      if (!write_chunk(next, point, ngp, output)) {
        return search_outcome{search_end::interrupted, point - 1};
      }
      if (next.failure != nullptr) return out_of_memory(point - 1, next.failure);
      give_back(p, std::move(next));
    }
  }
  return search_outcome{search_end::complete, ngp};
}

// The mean number of neighbours of a sample of grid points.
double sampled_neighbours(const search_context& c) {
  worker_space space;
  std::size_t found = 0;
  const std::size_t samples = std::min(sample_points, c.count);
  for (std::size_t s = 0; s < samples; ++s) {
    find_neighbours(c, static_cast<std::uint32_t>(s * c.count / samples), unknown_place, space);
    found += space.key_count;
  }
  return static_cast<double>(found) / static_cast<double>(samples);
}

// Grid points, or blocks, whose tree positions one task sets.
constexpr std::size_t position_task_points = std::size_t{1} << 18;

// Sets tree_position for every grid point, on all threads: first the place
// of no point in the tree for all, as points left out of the tree keep it,
// then each tree point's place, block by block.
void fill_tree_positions(search_context& c, unsigned threads) {
  c.tree_position.resize(c.count);
  const auto nowhere = static_cast<std::uint32_t>(c.count);
  run_tasks(threads, (c.count + position_task_points - 1) / position_task_points,
            [&](std::size_t task) {
              const std::size_t first = task * position_task_points;
              std::fill(c.tree_position.begin() + first,
                        c.tree_position.begin() + std::min(c.count, first + position_task_points),
                        nowhere);
            });
  constexpr std::size_t task_blocks = position_task_points / block_points;
  const std::size_t blocks = c.tree.blocks.size();
  run_tasks(threads, (blocks + task_blocks - 1) / task_blocks, [&](std::size_t task) {
    const std::size_t last = std::min(blocks, (task + 1) * task_blocks);
    for (std::size_t b = task * task_blocks; b < last; ++b) {
      for (std::size_t lane = 0; lane < block_points; ++lane) {
        const std::uint32_t i = c.tree.blocks[b].index[lane];
        if (i != no_point) c.tree_position[i] = static_cast<std::uint32_t>(b * block_points + lane);
      }
    }
  });
}

// Builds what the search needs beside the grid points. False when the
// memory for it cannot be had.
bool prepare(search_context& c, pipeline& p, const search_settings& settings, unsigned threads) {
  try {
    const std::size_t slots = threads + 2;
    // Every slot and every worker may hold one batch's keys.
    const std::size_t key_bytes = std::max(least_key_bytes, key_bytes_per_point * c.count);
    c.batch_key_cap = key_bytes / sizeof(std::uint64_t) / (slots + threads);

    c.use_tree = settings.method == search_method::kd_tree ||
                 (settings.method == search_method::automatic && c.count >= tree_from_points);
    double mean = 0.0;
    bool sampled = false;
    if (c.use_tree) {
      c.tree = build_kd_tree(c.points, c.count, threads);
      mean = sampled_neighbours(c);
      sampled = true;
      if (settings.method == search_method::automatic &&
          mean > tree_until_share * static_cast<double>(c.count)) {
        c.use_tree = false;
        c.tree = kd_tree{};
      }
    }
    if (c.use_tree) {
      fill_tree_positions(c, threads);
    } else {
      append_blocks(
          c.blocks, c.count, [&](std::size_t m) { return c.points[m].x; },
          [](std::size_t m) { return static_cast<std::uint32_t>(m); });
    }

    p.count = c.count;
    p.slots = std::vector<slot>(slots);  // made in place: a slot is not copied
    p.most_spare = slots + threads;
    p.spare.reserve(p.most_spare);
    if (!sampled) mean = sampled_neighbours(c);
    // Batches as large as the key memory allows, at the sampled density: the
    // larger a batch, the closer together its queries lie in the tree. For
    // brute force a batch's keys must fit its waiting queue, or the worker
    // that runs ahead of the writer would wait for it with its queue full.
    const auto fitting =
        static_cast<std::size_t>(static_cast<double>(c.batch_key_cap) / (2.0 * (mean + 1.0)));
    p.batch_limit =
        std::clamp<std::size_t>(fitting, 1, c.use_tree ? most_batch_points : brute_batch_points);
    p.batch_points = c.use_tree ? std::min(p.batch_limit, first_batch_points) : p.batch_limit;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

search_outcome fast_search(const grid_points& points, std::int32_t ngp, float threshold,
                           search_output& output, const search_settings& settings) {
  if (ngp <= 0) return search_outcome{};
  unsigned threads = settings.threads != 0 ? settings.threads : platform::usable_cores();
  threads = std::max(1u, threads);

  search_context c;
  c.points = points.data.get();
  c.count = static_cast<std::size_t>(ngp);
  c.limit = exact_sum_limit(threshold);
  pipeline p;
  if (!prepare(c, p, settings, threads)) {
    // Without memory for an index the plain search, which needs none,
    // still gives the same files.
    c = search_context{};
    p.slots.clear();
    return reference_search(points, ngp, threshold, output);
  }

  worker_pool pool{p, {}};
  // Fewer threads than asked work the same; with none, the writer computes.
  // The count is read by this thread alone, the writer.
  p.workers = pool.workers.start(0, threads, [&c, &p](unsigned) { run_worker(c, p); });
  search_outcome outcome;
  {
    // With threads to spare the two files can go to the system side by
    // side, which pays where the lists are long and the writing is the
    // slowest stage.
    std::optional<side_by_side_writing> side;
    if (threads > 1) side.emplace();
    outcome = write_batches(c, p, !pool.workers.empty(), ngp, output, side ? &*side : nullptr);
  }
  // Every end of the search waits until no worker reads the grid points any
  // more: the caller may release them as soon as it has the outcome.
  pool.stop();
  return outcome;
}
