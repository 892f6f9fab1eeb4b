// The reference neighbour search.

#include "search/neighbour_search.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "io/console_output.h"
#include "io/result_output.h"
#include "model/stress_geometry.h"
#include "platform/platform.h"

namespace {

struct neighbour {
  std::int32_t index;
  float dist;
};

// Room for a typical list at small thresholds, so that most lists are
// allocated once when they are started.
constexpr std::size_t list_start_capacity = 16;

}  // namespace

search_outcome out_of_memory(std::int64_t last_group, const char* message) {
  return search_outcome{search_end::no_memory, last_group, "main", message};
}

bool finish_group(std::int64_t i, std::int32_t ngp) {
  if (i % progress_interval == 0) {
    flush_result_files();
    write_formatted_line(output_channel::message,
                         {text_piece("+"), integer_piece(static_cast<std::int32_t>(i), 10),
                          text_piece(" /"), integer_piece(ngp, 10)});
  }
  return platform::interrupt_pending();
}

search_outcome reference_search(const grid_points& points, std::int32_t ngp, float threshold,
                                search_output& output) {
  // 64-bit counters: ngp may be the largest 32-bit value.
  for (std::int64_t i = 1; i <= ngp; ++i) {
    std::vector<neighbour> list;
    try {
      list.reserve(list_start_capacity);
    } catch (const std::bad_alloc&) {
      return out_of_memory(i - 1, "Memory allocation error for ent");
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
        return out_of_memory(i - 1, "Memory allocation error for new");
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

    if (finish_group(i, ngp)) return search_outcome{search_end::interrupted, i};
  }
  return search_outcome{search_end::complete, std::max<std::int64_t>(ngp, 0)};
}
