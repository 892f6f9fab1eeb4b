// The reader of the ZEL file.
//
// The grid points' lines are read in windows of many lines. Each window is
// cut into one piece per thread at line ends; every thread parses the plain
// lines of its piece, those that serve all five fields with plain numbers,
// into a table of its own. One pass in order then gives every grid point its
// values: a plain line's from the table, any other read from the line-by-
// line reader, started at that line with the values of the grid point
// before, as it would have been started without the windows. The points
// are then built on every thread.

#include "model/zel_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "model/free_format.h"
#include "model/read_size.h"
#include "model/stress_geometry.h"
#include "model/text_source.h"
#include "model/thread_group.h"
#include "platform/platform.h"

namespace {

constexpr const char* not_found = "ZEL file not found";
constexpr const char* invalid_data = "Invalid data at the line number";
constexpr const char* no_memory = "Memory allocation error";

constexpr int field_count = 5;

// The float nearest pi / 180, by its bits so that no decimal conversion can
// move it.
constexpr float degree = std::bit_cast<float>(std::uint32_t{0x3C8EFA35});

// Below this many bytes a piece is not worth a thread of its own, unless
// the windows are so small that no piece would reach it.
constexpr std::size_t least_piece_bytes = std::size_t{1} << 16;

// A plain line holds five values of one byte or more and four separators.
constexpr std::size_t least_plain_line = 2 * field_count - 1;

zel_failure close_and_fail(platform::file_handle file, const char* message,
                           std::int32_t line_number) {
  // The file was only read; a failing close changes nothing for the report.
  (void)platform::close_file(file);
  return zel_failure{true, message, line_number};
}

// The grid point of five values as read; the windows build the same
// points many at a time.
grid_point build_point(const float* fields) {
  // A single-precision product: the float nearest the exact product.
  float radians[4];
  for (int j = 0; j < 4; ++j) radians[j] = fields[j] * degree;
  return reduced_stress(radians[0], radians[1], radians[2], radians[3], fields[4]);
}

// Reads grid points first+1 .. count line after line. Returns 0, or the
// number of the grid point whose read failed.
std::int32_t read_in_sequence(text_source& source, std::int32_t first, std::int32_t count,
                              float* fields, grid_point* points, zel_values* values) {
  for (std::int32_t i = first + 1; i <= count; ++i) {
    if (read_real_fields(source, fields, field_count) != read_status::ok) return i;
    const auto at = static_cast<std::size_t>(i - 1);
    points[at] = build_point(fields);
    if (values != nullptr) std::copy(fields, fields + field_count, values[at].begin());
  }
  return 0;
}

// A plain line of a window: where it starts and where the next one starts,
// as offsets into the window, and its five values.
struct plain_line {
  std::uint32_t start;
  std::uint32_t next;
  zel_values fields;
};

struct window_reader {
  text_source& source;
  grid_point* points;
  zel_values* values;
  unsigned threads;
  std::size_t piece_bytes;  // the least a piece of its own is given
  // Each piece's plain lines, in order; room for as many as its bytes can
  // hold, left untouched (and so costing no memory) where a piece has
  // fewer.
  std::vector<std::unique_ptr<plain_line[]>> tables;
  std::size_t table_room = 0;
  // The values of the grid points the pass in order has given values and
  // the window has not yet built, the first of them grid point built + 1:
  // two tables, one filled while the other one's points are built.
  std::unique_ptr<zel_values[]> assigned[2];
  std::vector<std::size_t> found;
  std::vector<std::size_t> piece_begin;  // one more than there are pieces
};

// Gives every piece's table room for the plain lines of bytes bytes, the
// most a piece can have. False when the memory cannot be had.
bool make_room(window_reader& w, std::size_t bytes) {
  const std::size_t room = bytes / least_plain_line + 1;
  if (room <= w.table_room) return true;
  try {
    w.found.assign(w.threads, 0);
    w.piece_begin.assign(w.threads + 1, 0);
    w.tables.clear();
    for (auto& table : w.assigned) table.reset();
    for (unsigned p = 0; p < w.threads; ++p) {
      w.tables.push_back(std::make_unique_for_overwrite<plain_line[]>(room));
    }
    for (auto& table : w.assigned) table = std::make_unique_for_overwrite<zel_values[]>(room);
  } catch (const std::bad_alloc&) {
    w.tables.clear();
    for (auto& table : w.assigned) table.reset();
    w.table_room = 0;
    return false;
  }
  w.table_room = room;
  return true;
}

// One past the last LF of the first size bytes of text, or 0 without one.
std::size_t whole_lines(const char* text, std::size_t size) {
  for (std::size_t at = size; at > 0; --at) {
    if (text[at - 1] == '\n') return at;
  }
  return 0;
}

// Finds the plain lines of piece p, which runs from begin to end, both at a
// line's start (end may be a last line's end without LF).
void parse_piece(window_reader& w, unsigned p, std::size_t begin, std::size_t end) {
  const char* window = w.source.buffer.get();
  plain_line* table = w.tables[p].get();
  std::size_t n = 0;
  for (std::size_t start = begin; start < end;) {
    const void* lf = std::memchr(window + start, '\n', end - start);
    const std::size_t next =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - window) + 1 : end;
    plain_line& line = table[n];
    if (read_plain_line(window + start, window + next, line.fields.data(), field_count)) {
      line.start = static_cast<std::uint32_t>(start);
      line.next = static_cast<std::uint32_t>(next);
      ++n;
    }
    start = next;
  }
  w.found[p] = n;
}

// Builds grid points first+1 .. last from the values the pass in order
// gave them, on threads that pending waits for; parts for which the
// system gives no thread are built before it returns.
void start_build(window_reader& w, const zel_values* assigned, std::int32_t first,
                 std::int32_t last, thread_group& pending) {
  const auto begin = static_cast<std::size_t>(first);
  const auto total = static_cast<std::size_t>(last - first);
  const unsigned parts = static_cast<unsigned>(std::clamp<std::size_t>(total / 4096, 1, w.threads));
  const auto work = [&w, assigned, begin, total, parts](unsigned part) {
    const std::size_t from = begin + total * part / parts;
    const std::size_t to = begin + total * (part + 1) / parts;
    // Many at a time, side by side in the vector registers.
    constexpr std::size_t group = 64;
    float states[group][field_count];
    for (std::size_t at = from; at < to; at += group) {
      const std::size_t n = std::min(group, to - at);
      for (std::size_t k = 0; k < n; ++k) {
        const float* fields = assigned[at + k - begin].data();
        if (w.values != nullptr) std::copy(fields, fields + field_count, w.values[at + k].begin());
        for (int j = 0; j < 4; ++j) states[k][j] = fields[j] * degree;
        states[k][4] = fields[4];
      }
      reduced_stresses(states, n, w.points + at);
    }
  };
  pending.start_or_run(0, parts, work);
}

// Reads grid points 1 .. count window by window. Returns 0, or the number
// of the grid point whose read failed.
std::int32_t read_in_windows(window_reader& w, std::int32_t count, float* fields) {
  text_source& source = w.source;
  std::int32_t done = 0;  // grid points whose values are known
  std::int32_t built = 0;
  // The points of one window are built while the next one is read, parsed
  // and given its values in the other table; the window after waits for
  // them, as it reuses their table.
  thread_group pending[2];
  unsigned half = 0;  // the table this window fills
  auto wait_all = [&pending] {
    for (thread_group& p : pending) p.join();
  };
  while (done < count) {
    top_up(source);
    const char* window = source.buffer.get();
    const bool complete = source.at_end && !source.error.failed();
    // Only whole lines are parsed; the rest waits for the next window.
    const std::size_t cut = complete ? source.end : whole_lines(window, source.end);
    // The tables are only an aid: without their memory the lines are read
    // one after another from here on.
    const std::size_t room_for = complete ? cut : source.capacity;
    if (room_for / least_plain_line + 1 > w.table_room) wait_all();
    if (!make_room(w, room_for)) {
      return read_in_sequence(source, done, count, fields, w.points, w.values);
    }
    const unsigned pieces =
        static_cast<unsigned>(std::clamp<std::size_t>(cut / w.piece_bytes, 1, w.threads));
    std::vector<std::size_t>& piece_begin = w.piece_begin;
    piece_begin[0] = 0;
    piece_begin[pieces] = cut;
    for (unsigned p = 1; p < pieces; ++p) {
      const std::size_t guess = std::max(piece_begin[p - 1], cut / pieces * p);
      const void* lf = std::memchr(window + guess, '\n', cut - guess);
      piece_begin[p] =
          lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - window) + 1 : cut;
    }
    run_parts(pieces, [&](unsigned p) { parse_piece(w, p, piece_begin[p], piece_begin[p + 1]); });
    pending[half].join();
    zel_values* const assigned = w.assigned[half].get();

    // The pass in order. pos is always a line's start.
    std::size_t pos = 0;
    unsigned p = 0;
    std::size_t entry = 0;
    const std::uint64_t base = source.base;
    bool window_gone = false;
    // The values of the last grid point, when a plain line gave them: they
    // are copied into the holders only when the line-by-line reader or the
    // next window needs them.
    const zel_values* latest = nullptr;
    while (done < count) {
      // Lines of a slash alone can give more grid points than the table of
      // values has room for: those are built before the pass goes on.
      if (static_cast<std::size_t>(done - built) == w.table_room) break;
      while (p < pieces && pos >= piece_begin[p + 1]) {
        ++p;
        entry = 0;
      }
      if (p < pieces) {
        const plain_line* table = w.tables[p].get();
        while (entry < w.found[p] && table[entry].start < pos) ++entry;
        if (entry < w.found[p] && table[entry].start == pos) {
          const plain_line& line = table[entry++];
          assigned[done - built] = line.fields;
          latest = &assigned[done - built];
          ++done;
          pos = line.next;
          continue;
        }
      }
      // Beyond the whole lines the next window takes over, unless this
      // window is all there is: then the line-by-line reader reads on.
      if (pos >= cut && pos > 0 && !source.at_end && !source.error.failed()) break;
      source.begin = pos;
      if (latest != nullptr) {
        std::copy(latest->begin(), latest->end(), fields);
        latest = nullptr;
      }
      if (read_real_fields(source, fields, field_count) != read_status::ok) return done + 1;
      std::copy(fields, fields + field_count, assigned[done - built].begin());
      ++done;
      if (source.base != base) {
        // The reader went on into the file beyond the window: the next
        // window starts where it stopped.
        window_gone = true;
        break;
      }
      pos = source.begin;
    }
    if (latest != nullptr) std::copy(latest->begin(), latest->end(), fields);
    if (!window_gone) source.begin = pos;
    start_build(w, assigned, built, done, pending[half]);
    built = done;
    half = 1 - half;
  }
  return 0;
}

}  // namespace

zel_failure read_zel_file(const std::string& name, std::int32_t* ngp, grid_points* points) {
  return read_zel_file(name, ngp, points, nullptr);
}

zel_failure read_zel_file(const std::string& name, std::int32_t* ngp, grid_points* points,
                          std::vector<zel_values>* values, const zel_read_settings& settings) {
  platform::file_handle file;
  if (platform::open_for_reading(name, &file).failed()) return zel_failure{true, not_found, 0};
  // The read buffer is the reader's first storage: refused, it is reported
  // like a refused point array, not left to end the process unexplained.
  // The window's storage is only an aid: refused, the lines are read one
  // after another.
  text_source source;
  bool windows = !settings.in_sequence;
  // A file smaller than a read or a window is held whole, in no more memory
  // than it takes.
  std::uint64_t size = 0;
  const bool sized = !platform::file_size(file, &size).failed();
  const std::size_t block =
      sized ? read_size_for(size, settings.block_bytes) : settings.block_bytes;
  if (windows) {
    std::size_t window = settings.window_bytes;
    if (sized && size < window) window = std::max(static_cast<std::size_t>(size), block);
    try {
      source = file_source(file, block, window + block);
    } catch (const std::bad_alloc&) {
      windows = false;
    }
  }
  if (!windows) {
    try {
      source = file_source(file, block);
    } catch (const std::bad_alloc&) {
      return close_and_fail(file, no_memory, 0);
    }
  }

  // A null value leaves the count as the caller set it.
  if (read_integer_fields(source, ngp, 1) != read_status::ok) {
    return close_and_fail(file, invalid_data, 1);
  }
  const std::int32_t count = *ngp;
  if (count > max_grid_points) return close_and_fail(file, no_memory, 0);
  if (count > 0) {
    // Left uninitialised: a huge count must cost address space only, page by
    // page as the points are written.
    grid_point* data = new (std::nothrow) grid_point[static_cast<std::size_t>(count)];
    if (data == nullptr) return close_and_fail(file, no_memory, 0);
    points->data.reset(data);
    points->size = static_cast<std::size_t>(count);
    if (values != nullptr) {
      try {
        values->resize(points->size);
      } catch (const std::bad_alloc&) {
        return close_and_fail(file, no_memory, 0);
      }
    }
  }

  // The holders keep what was read, in degrees, so that a null value
  // repeats the angle of the grid point before; every point converts its
  // own copy to radians, once. Before the first read they hold zero.
  float fields[field_count] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  zel_values* value_data = values != nullptr ? values->data() : nullptr;
  std::int32_t failed_point = 0;
  if (count > 0) {
    window_reader w{source, points->data.get(), value_data, 1, least_piece_bytes, {}, 0, {}, {},
                    {}};
    if (windows) {
      const unsigned cores = settings.threads != 0 ? settings.threads : platform::usable_cores();
      w.threads = std::max(1u, cores);
      w.piece_bytes =
          std::max<std::size_t>(1, std::min(least_piece_bytes, settings.window_bytes / w.threads));
    }
    failed_point = windows
                       ? read_in_windows(w, count, fields)
                       : read_in_sequence(source, 0, count, fields, points->data.get(), value_data);
  }
  if (failed_point != 0) return close_and_fail(file, invalid_data, failed_point + 1);
  (void)platform::close_file(file);
  return zel_failure{};
}
