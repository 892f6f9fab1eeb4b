// check: the walk over every group with every property, the longer
// file's tail as far as it goes, and the symmetry of the shared groups.

#include "inspect/pair_check.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "inspect/number_text.h"
#include "inspect/symmetry.h"

namespace {

std::string neighbour_text(std::int32_t k, std::int32_t index) {
  return "neighbour " + std::to_string(k) + ", grid point " + std::to_string(index);
}

// The properties of one entry that need only its group: the k-th neighbour
// j at distance d, after the neighbour before it (prev_index at prev).
bool entry_sound(const result_pair& pair, std::int32_t i, std::int32_t k, std::int32_t j, float d,
                 std::int32_t prev_index, float prev, pair_finding* finding) {
  if (j < 1 || j > pair.ngp) {
    *finding = corrupt_at(i, "index range",
                          neighbour_text(k, j) + ", outside 1.." + std::to_string(pair.ngp));
    return false;
  }
  if (j == i) {
    *finding = corrupt_at(i, "not itself", "neighbour " + std::to_string(k) + " is itself");
    return false;
  }
  if (!(d >= 0.0f && d < pair.threshold)) {
    *finding = corrupt_at(i, "distance range",
                          neighbour_text(k, j) + ", at " + float_text(d) + ", outside [0, " +
                              float_text(pair.threshold) + ")");
    return false;
  }
  if (k == 1) return true;
  if (d < prev) {
    *finding = corrupt_at(
        i, "distance order",
        neighbour_text(k, j) + ", at " + float_text(d) + ", follows " + float_text(prev));
    return false;
  }
  if (d == prev && j == prev_index) {
    *finding =
        corrupt_at(i, "distinct indices", "lists grid point " + std::to_string(j) + " twice");
    return false;
  }
  if (d == prev && j < prev_index) {
    *finding =
        corrupt_at(i, "tie order",
                   neighbour_text(k, j) + ", follows grid point " + std::to_string(prev_index) +
                       " at the same distance " + float_text(d));
    return false;
  }
  return true;
}

bool indices_distinct(std::int32_t i, std::vector<std::int32_t>& indices, pair_finding* finding) {
  std::sort(indices.begin(), indices.end());
  const auto twice = std::adjacent_find(indices.begin(), indices.end());
  if (twice == indices.end()) return true;
  *finding =
      corrupt_at(i, "distinct indices", "lists grid point " + std::to_string(*twice) + " twice");
  return false;
}

// What one file alone shows of a group beyond the records both files hold:
// the k-th entry, word, after the entry before it (prev).
bool lone_entry_sound(const result_pair& pair, bool distances, std::int32_t i, std::int32_t k,
                      std::uint32_t word, std::uint32_t prev, pair_finding* finding) {
  if (!distances) {
    const auto j = static_cast<std::int32_t>(word);
    if (j < 1 || j > pair.ngp) {
      *finding = corrupt_at(i, "index range",
                            neighbour_text(k, j) + ", outside 1.." + std::to_string(pair.ngp));
      return false;
    }
    if (j == i) {
      *finding = corrupt_at(i, "not itself", "neighbour " + std::to_string(k) + " is itself");
      return false;
    }
    return true;
  }
  const float d = std::bit_cast<float>(word);
  const std::string at = "neighbour " + std::to_string(k) + ", at " + float_text(d);
  if (!(d >= 0.0f && d < pair.threshold)) {
    *finding =
        corrupt_at(i, "distance range", at + ", outside [0, " + float_text(pair.threshold) + ")");
    return false;
  }
  if (k > 1 && d < std::bit_cast<float>(prev)) {
    *finding =
        corrupt_at(i, "distance order", at + ", follows " + float_text(std::bit_cast<float>(prev)));
    return false;
  }
  return true;
}

// The records of the longer file beyond those both files hold, checked as
// far as that file goes, group by group from grid point point, whose count
// is record r: a run leaves there only what it would have written to both
// files, so anything a run never writes is corruption here too.
bool tail_sound(const result_pair& pair, std::int64_t r, std::int32_t point,
                pair_finding* finding) {
  const record_file& file = *pair.longer;
  const bool distances = &file == &pair.distances;
  const std::string where = std::string(" (in the ") + file_role(pair, &file) +
                            " file, beyond the end of the " + (distances ? "index" : "distance") +
                            " file)";
  const auto fail = [&](pair_finding f) {
    f.detail += where;
    *finding = std::move(f);
    return false;
  };
  record_reader reader(file);
  std::vector<std::int32_t> indices;
  for (std::int32_t p = point; r <= file.records; ++p) {
    if (p > pair.ngp) {
      const std::int64_t after = file.records - r + 1;
      return fail(corrupt_at(0, "trailing records",
                             std::to_string(after) +
                                 (after == 1 ? " record follows" : " records follow") +
                                 " the last group"));
    }
    std::uint32_t word = 0;
    if (!reader.get(r, &word)) {
      *finding = pair_finding{pair_state::unreadable, "", 0, reader.failure()};
      return false;
    }
    const auto c = static_cast<std::int32_t>(word);
    if (c < 0 || c > pair.ngp - 1) {
      return fail(corrupt_at(
          p, "count range",
          "count " + std::to_string(c) + ", outside 0.." + std::to_string(pair.ngp - 1)));
    }
    indices.clear();
    std::uint32_t prev = 0;
    for (std::int32_t k = 1; k <= c && r + k <= file.records; ++k) {
      if (!reader.get(r + k, &word)) {
        *finding = pair_finding{pair_state::unreadable, "", 0, reader.failure()};
        return false;
      }
      if (!lone_entry_sound(pair, distances, p, k, word, prev, finding)) return fail(*finding);
      if (!distances) indices.push_back(static_cast<std::int32_t>(word));
      prev = word;
    }
    if (!indices_distinct(p, indices, finding)) return fail(*finding);
    r += std::int64_t{c} + 1;
  }
  return true;
}

}  // namespace

pair_finding check_pair(const std::string& distance_name, const std::string& index_name,
                        pair_summary* summary) {
  result_pair pair;
  pair_finding finding;
  if (!open_pair(distance_name, index_name, &pair, &finding)) return finding;
  pair_closer closer{pair};
  summary->ngp = pair.ngp;
  summary->threshold = pair.threshold;
  summary->entries = 0;

  group_walk walk(pair);
  symmetry_tally tally;
  std::vector<std::int32_t> indices;  // the current group's, for the distinct test
  while (walk.next_group()) {
    const std::int32_t i = walk.point();
    indices.clear();
    std::int32_t j = 0;
    std::uint32_t bits = 0;
    std::int32_t prev_index = 0;
    float prev = 0;
    while (walk.next_neighbour(&j, &bits)) {
      const float d = std::bit_cast<float>(bits);
      if (!entry_sound(pair, i, walk.taken(), j, d, prev_index, prev, &finding)) return finding;
      tally_entry(tally, i, j, bits);
      indices.push_back(j);
      prev_index = j;
      prev = d;
    }
    summary->entries += walk.taken();
    // Within equal distances the order test already saw every repetition;
    // a neighbour repeated at another distance shows only here.
    if (!indices_distinct(i, indices, &finding)) return finding;
  }

  finding = walk.end();
  if (finding.state == pair_state::corrupt || finding.state == pair_state::unreadable) {
    return finding;
  }
  std::int32_t limit = pair.ngp;
  if (finding.state == pair_state::incomplete && pair.longer != nullptr &&
      finding.complete_groups >= 0) {
    pair_finding broken;
    if (!tail_sound(pair, finding.whole_records + 1,
                    static_cast<std::int32_t>(finding.complete_groups) + 1, &broken)) {
      broken.ngp = pair.ngp;
      return broken;
    }
  }
  if (finding.state == pair_state::incomplete) {
    // Only the pairs between whole groups can be held to symmetry.
    limit = static_cast<std::int32_t>(finding.complete_groups);
    tally = symmetry_tally{};
    pair_finding failure;
    if (!tally_up_to(pair, limit, &tally, &failure)) return failure;
  }
  if (!balanced(tally)) {
    pair_finding broken = locate_asymmetry(pair, limit);
    if (broken.state == pair_state::corrupt && finding.state != pair_state::incomplete &&
        summary->entries % 2 != 0) {
      broken.detail += "; the sum of the counts, " + std::to_string(summary->entries) + ", is odd";
    }
    broken.ngp = pair.ngp;
    return broken;
  }
  return finding;
}
