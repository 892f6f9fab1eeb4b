// The reference neighbour search.

#include "search/neighbour_search.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "console/console_output.h"
#include "model/stress_geometry.h"
#include "platform/platform.h"
#include "run/error_stop.h"

namespace {

struct neighbour {
  std::int32_t index;
  float dist;
};

// Room for a typical list at small thresholds, so that most lists are
// allocated once when they are started.
constexpr std::size_t list_start_capacity = 16;

[[noreturn]] void allocation_failed(grid_points& points, std::vector<neighbour>& list,
                                    std::string_view message) {
  // The report needs a little memory of its own: the list goes first.
  std::vector<neighbour>().swap(list);
  error_stop(points, "main", message);
}

}  // namespace

void finish_group(std::int64_t i, std::int32_t ngp) {
  if (i % progress_interval == 0) {
    flush_result_files();
    write_formatted_line(output_channel::message,
                         {text_piece("+"), integer_piece(static_cast<std::int32_t>(i), 10),
                          text_piece(" /"), integer_piece(ngp, 10)});
  }
  // An interrupt waits for a whole group, so that the files end after
  // one; then the program ends as the signal would have ended it.
  if (const int signal_number = platform::pending_interrupt(); signal_number != 0) {
    end_after_interrupt(signal_number);
  }
}

void end_after_interrupt(int signal_number) {
  close_open_result_files();
  end_open_line();
  platform::end_by_signal(signal_number);
}

void reference_search(grid_points& points, std::int32_t ngp, float threshold,
                      search_output& output) {
  // 64-bit counters: ngp may be the largest 32-bit value.
  for (std::int64_t i = 1; i <= ngp; ++i) {
    std::vector<neighbour> list;
    try {
      list.reserve(list_start_capacity);
    } catch (const std::bad_alloc&) {
      allocation_failed(points, list, "Memory allocation error for ent");
    }

    const float* xi = points.data[static_cast<std::size_t>(i - 1)].x;
    for (std::int64_t j = 1; j <= ngp; ++j) {
      if (j == i) continue;
      const float d = static_cast<float>(
          stress_distance(xi, points.data[static_cast<std::size_t>(j - 1)].x, 5));
      if (!(d < threshold)) continue;
      // After every neighbour at a distance <= d: equal distances keep the
      // order in which they were found, which is increasing index order.
      const auto place =
          std::upper_bound(list.begin(), list.end(), d,
                           [](float value, const neighbour& n) { return value < n.dist; });
      try {
        list.insert(place, neighbour{static_cast<std::int32_t>(j), d});
      } catch (const std::bad_alloc&) {
        allocation_failed(points, list, "Memory allocation error for new");
      }
    }

    const auto count = static_cast<std::int32_t>(list.size());
    ++output.record;
    write_record(*output.distances, output.record, count);
    write_record(*output.indices, output.record, count);
    for (const neighbour& n : list) {
      ++output.record;
      write_record(*output.distances, output.record, n.dist);
      write_record(*output.indices, output.record, n.index);
    }

    finish_group(i, ngp);
  }
}
