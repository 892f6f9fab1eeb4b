// Opening a pair, and the walk over its groups with the checks every
// reader needs.

#include "inspect/result_pair.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "inspect/number_text.h"

namespace {

// Only 1 takes the singular; 0 reads "0 records".
std::string records_text(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

// describe prints an unreadable finding's detail as it stands, with no prefix.
pair_finding unreadable(std::string reason) {
  pair_finding f;
  f.state = pair_state::unreadable;
  f.detail = std::move(reason);
  return f;
}

// Headers that differ mostly mean files of two runs: said plainly, with
// the values of both, the distance file's first. Empty when the first
// shared records agree.
std::string different_runs(const std::uint32_t d[2], const std::uint32_t i[2],
                           std::int64_t shared) {
  // Record 1 is the threshold and record 2 is NGP, each compared only when both files hold it:
  // with NGP 6 and 7 and shared = 2, the text is "the files come from different runs: NGP 6 and
  // 7".
  std::string text;
  if (shared >= 1 && d[0] != i[0]) {
    text += "thresholds " + float_text(std::bit_cast<float>(d[0])) + " and " +
            float_text(std::bit_cast<float>(i[0]));
  }
  if (shared >= 2 && d[1] != i[1]) {
    text += std::string(text.empty() ? "" : ", ") + "NGP " +
            std::to_string(static_cast<std::int32_t>(d[1])) + " and " +
            std::to_string(static_cast<std::int32_t>(i[1]));
  }
  return text.empty() ? text : "the files come from different runs: " + text;
}

// An entry as the files of a pair given the wrong way round show it: their
// headers and counts agree, so only the entries tell. The index is out of
// range and reads as a distance of the pair, and the distance reads as an
// index; a true distance that did would be below 1e-37, which no two
// distinct stress states give.
bool looks_swapped(const result_pair& pair, std::uint32_t distance_bits, std::uint32_t index_bits) {
  // All three tests must hold; a distance that reads as NaN fails both float comparisons, so it
  // never looks swapped.
  const auto index = static_cast<std::int32_t>(index_bits);
  const auto as_index = static_cast<std::int32_t>(distance_bits);
  const float as_distance = std::bit_cast<float>(index_bits);
  return (index < 1 || index > pair.ngp) && as_distance >= 0.0f && as_distance < pair.threshold &&
         as_index >= 1 && as_index <= pair.ngp;
}

constexpr const char* swapped_files_hint =
    "; the files may be given in the wrong order: the distance file comes first, then the index "
    "file";

// The finding at the neighbour-th entry of point's group, index, when it
// looks like an entry of files given the wrong way round.
pair_finding swapped_entry(const result_pair& pair, std::int32_t point, std::int32_t neighbour,
                           std::int32_t index) {
  return corrupt_at(point, "index range",
                    "neighbour " + std::to_string(neighbour) + ", grid point " +
                        std::to_string(index) + ", outside 1.." + std::to_string(pair.ngp) +
                        swapped_files_hint);
}

}  // namespace

// Any file other than the pair's distance file, the index file included, is called "index".
const char* file_role(const result_pair& pair, const record_file* file) {
  return file == &pair.distances ? "distance" : "index";
}

// Point 0 stands for no grid point; describe then leaves out the "grid point N: " prefix.
pair_finding corrupt_at(std::int64_t point, std::string property, std::string detail) {
  pair_finding f;
  f.state = pair_state::corrupt;
  f.point = point;
  f.property = std::move(property);
  f.detail = std::move(detail);
  return f;
}

std::string describe(const pair_finding& finding) {
  switch (finding.state) {
    case pair_state::sound:
      return "sound";
    case pair_state::incomplete: {
      std::string text = "incomplete: the run ended ";
      // A negative count means the headers were cut off and 0 means no group was whole; otherwise,
      // for example, 2 of 6 reads "after grid point 2 of 6".
      if (finding.complete_groups < 0) {
        text += "before its headers were complete";
      } else if (finding.complete_groups == 0) {
        text += "before grid point 1 of " + std::to_string(finding.ngp);
      } else {
        text += "after grid point " + std::to_string(finding.complete_groups) + " of " +
                std::to_string(finding.ngp);
      }
      if (!finding.detail.empty()) text += " (" + finding.detail + ")";
      return text;
    }
    case pair_state::corrupt: {
      std::string text = "corrupt: ";
      if (finding.point > 0) text += "grid point " + std::to_string(finding.point) + ": ";
      return text + finding.property + ": " + finding.detail;
    }
    case pair_state::unreadable:
      return finding.detail;
  }
  // Reached only for a state value outside the four named ones.
  return "";
}

bool open_pair(const std::string& distance_name, const std::string& index_name, result_pair* pair,
               pair_finding* finding) {
  std::string error;
  if (!open_record_file(distance_name, &pair->distances, &error)) {
    *finding = unreadable(error);
    return false;
  }
  if (!open_record_file(index_name, &pair->indices, &error)) {
    // The distance file opened, so it is closed before the index file's error is reported.
    close_pair(*pair);
    *finding = unreadable(error);
    return false;
  }
  // Every later false return goes through fail, which closes both files, so a caller never calls
  // close_pair after open_pair gives false.
  const auto fail = [&](pair_finding f) {
    close_pair(*pair);
    *finding = std::move(f);
    return false;
  };

  for (const record_file* file : {&pair->distances, &pair->indices}) {
    // Checked before any header is read, so a file with a partial record is corrupt even when its
    // headers would agree.
    if (file->bytes % 4 != 0) {
      return fail(corrupt_at(0, "whole records",
                             "the " + std::string(file == &pair->distances ? "distance" : "index") +
                                 " file is " + std::to_string(file->bytes) +
                                 " bytes long, not a whole number of 4-byte records"));
    }
  }
  const std::int64_t nd = pair->distances.records;
  const std::int64_t ni = pair->indices.records;
  // The headers go to the distance file first, then to the index file.
  record_reader distances(pair->distances, 8);
  // Eight bytes hold just the two header records, so opening reads no more than it needs.
  record_reader indices(pair->indices, 8);
  std::uint32_t d[2] = {0, 0};
  std::uint32_t i[2] = {0, 0};
  for (int r = 0; r < 2; ++r) {
    // A file with fewer than two records is read only as far as it goes; the header words it lacks
    // stay 0.
    if (r < nd && !distances.get(r + 1, &d[r])) return fail(unreadable(distances.failure()));
    if (r < ni && !indices.get(r + 1, &i[r])) return fail(unreadable(indices.failure()));
  }
  if (nd < 2 || ni < 2) {
    // The header records that both files hold agree: a run that ended
    // before it had written both headers to both files.
    const std::int64_t shared = std::min(nd, ni);
    // Example: the distance file holds 1 record, the index file 2, and both record 1s agree: the
    // run ended early, with 1 whole record. If they disagree, different_runs below reports two
    // runs instead.
    if ((shared < 1 || d[0] == i[0]) && (shared < 2 || d[1] == i[1])) {
      pair_finding f;
      f.state = pair_state::incomplete;
      f.whole_records = shared;
      return fail(f);
    }
  }
  const std::string runs = different_runs(d, i, std::min(nd, ni));
  if (!runs.empty()) return fail(corrupt_at(0, "identical headers", runs));
  pair->threshold_bits = d[0];
  pair->threshold = std::bit_cast<float>(d[0]);
  pair->ngp = static_cast<std::int32_t>(d[1]);
  pair->common_records = std::min(nd, ni);
  // Null when both files have the same length; extra_records is then 0.
  pair->longer = nd > ni ? &pair->distances : ni > nd ? &pair->indices : nullptr;
  pair->extra_records = nd > ni ? nd - ni : ni - nd;
  // The negated test also rejects a NaN threshold, which fails every comparison.
  if (!(pair->threshold > 0.0f && pair->threshold <= 2.0f)) {
    return fail(corrupt_at(0, "threshold",
                           "record 1 holds " + float_text(pair->threshold) + ", outside (0, 2]"));
  }
  return true;
}

void close_pair(result_pair& pair) {
  close_record_file(pair.distances);
  close_record_file(pair.indices);
}

group_walk::group_walk(result_pair& pair, std::size_t block_bytes)
    : pair_(&pair), distances_(pair.distances, block_bytes), indices_(pair.indices, block_bytes) {}

// Always false, so every check can return it directly; the walk then ends and end_ keeps this
// finding with NGP filled in.
bool group_walk::stop(pair_finding finding) {
  stopped_ = true;
  end_ = std::move(finding);
  end_.ngp = pair_->ngp;
  return false;
}

bool group_walk::stop_unreadable(const record_reader& reader) {
  return stop(unreadable(reader.failure()));
}

bool group_walk::stop_incomplete(std::int64_t whole_groups, std::int64_t next_count_record,
                                 std::string detail) {
  pair_finding f;
  f.state = pair_state::incomplete;
  f.complete_groups = whole_groups;
  // The records that are whole come before the count record of the group that could not be
  // finished.
  f.whole_records = next_count_record - 1;
  f.detail = std::move(detail);
  // A detail that already names the longer file, as only_count's does, does not get the length
  // note a second time.
  if (pair_->longer != nullptr && f.detail.find(" file holds") == std::string::npos) {
    const std::int64_t n = pair_->extra_records;
    f.detail += std::string(f.detail.empty() ? "" : "; ") + "the " +
                file_role(*pair_, pair_->longer) + " file holds " +
                (n == 1 ? std::string("one record") : records_text(n)) + " more";
  }
  return stop(std::move(f));
}

// Nonempty only when the longer file has exactly one extra record and that record is the count
// being read.
std::string group_walk::only_count(std::int32_t point, std::int64_t count_record) const {
  // One record more, and that one the next count: said as what it is.
  if (pair_->longer == nullptr || pair_->extra_records != 1 ||
      count_record != pair_->common_records + 1) {
    return "";
  }
  return std::string("only the ") + file_role(*pair_, pair_->longer) + " file holds grid point " +
         std::to_string(point) + "'s count";
}

std::string group_walk::cut_off(std::int32_t point, std::int64_t count_record,
                                std::int32_t count) const {
  // Example: count at record 10, 13 common records, count 5: "cut off after 3 of 5 neighbours".
  return "grid point " + std::to_string(point) + "'s group is cut off after " +
         std::to_string(pair_->common_records - count_record) + " of " + std::to_string(count) +
         " neighbours";
}

bool group_walk::next_group() {
  if (stopped_ || over_) return false;
  if (point_ > 0) {
    // The group just walked must end within the records both files hold: record_ + count_ is its
    // last entry.
    if (record_ + count_ > pair_->common_records) {
      return stop_incomplete(point_ - 1, record_, cut_off(point_, record_, count_));
    }
    // Past the count record and its entries: a count of 2 at record 3 puts the next count at
    // record 6.
    record_ += std::int64_t{count_} + 1;
  }
  if (point_ >= pair_->ngp) {
    over_ = true;
    end_ = pair_finding{};
    end_.ngp = pair_->ngp;
    // Records both files hold beyond the last group; any are corrupt, as is any extra length in
    // one file.
    const std::int64_t after = pair_->common_records - record_ + 1;
    if (after > 0) {
      return stop(corrupt_at(0, "trailing records",
                             records_text(after) + (after == 1 ? " follows" : " follow") +
                                 (pair_->ngp > 0 ? " the last group" : " the headers")));
    }
    if (pair_->longer != nullptr) {
      const std::int64_t n = pair_->extra_records;
      return stop(corrupt_at(
          0, "equal lengths",
          std::string("the ") + file_role(*pair_, pair_->longer) + " file holds " +
              (n == 1 ? std::string("one record") : records_text(n)) + " more than the " +
              (pair_->longer == &pair_->distances ? "index" : "distance") +
              " file, after the last group"));
    }
    // False with over_ set and no stop: the walk ended after every group.
    return false;
  }
  ++point_;
  return start_group();
}

bool group_walk::seek_group(std::int32_t target) {
  // Only forward and only to a grid point that exists; otherwise it gives false without stopping
  // the walk.
  if (stopped_ || over_ || target <= point_ || target > pair_->ngp) return false;
  // Records 1 and 2 are the headers, so grid point 1's count is record 3.
  std::int64_t r = 3;
  std::int32_t p = 1;
  if (point_ > 0) {
    if (record_ + count_ > pair_->common_records) {
      return stop_incomplete(point_ - 1, record_, cut_off(point_, record_, count_));
    }
    r = record_ + count_ + 1;
    p = point_ + 1;
  }
  while (p < target) {
    // Only the index file's count: the neighbour records in between are
    // never read, and a block is read only where a count falls outside the
    // one held.
    if (r > pair_->common_records) return stop_incomplete(p - 1, r, only_count(p, r));
    std::uint32_t word = 0;
    if (!indices_.get(r, &word)) return stop_unreadable(indices_);
    const auto c = static_cast<std::int32_t>(word);
    if (c < 0 || c > pair_->ngp - 1) {
      return stop(corrupt_at(
          p, "count range",
          "count " + std::to_string(c) + ", outside 0.." + std::to_string(pair_->ngp - 1)));
    }
    // The skipped group must still end within the common records, as in next_group.
    if (r + c > pair_->common_records) return stop_incomplete(p - 1, r, cut_off(p, r, c));
    r += std::int64_t{c} + 1;
    ++p;
  }
  record_ = r;
  point_ = p;
  return start_group();
}

// The count must be the same in both files and lie in 0..ngp - 1, since a grid point cannot list
// itself.
bool group_walk::start_group() {
  count_ = 0;
  taken_ = 0;
  if (record_ > pair_->common_records) {
    return stop_incomplete(point_ - 1, record_, only_count(point_, record_));
  }
  std::uint32_t d = 0;
  std::uint32_t i = 0;
  if (!distances_.get(record_, &d)) return stop_unreadable(distances_);
  if (!indices_.get(record_, &i)) return stop_unreadable(indices_);
  if (d != i) {
    return stop(corrupt_at(
        point_, "identical counts",
        "count " + std::to_string(static_cast<std::int32_t>(d)) + " in the distance file, " +
            std::to_string(static_cast<std::int32_t>(i)) + " in the index file"));
  }
  const auto c = static_cast<std::int32_t>(i);
  if (c < 0 || c > pair_->ngp - 1) {
    return stop(corrupt_at(
        point_, "count range",
        "count " + std::to_string(c) + ", outside 0.." + std::to_string(pair_->ngp - 1)));
  }
  count_ = c;
  return true;
}

bool group_walk::next_neighbour(std::int32_t* index, std::uint32_t* distance_bits) {
  // point_ 0 means no group has been started yet.
  if (stopped_ || over_ || point_ == 0 || taken_ >= count_) return false;
  // A group's entries follow its count record, entry k at record_ + k.
  const std::int64_t r = record_ + taken_ + 1;
  if (r > pair_->common_records) {
    return stop_incomplete(point_ - 1, record_, cut_off(point_, record_, count_));
  }
  std::uint32_t i = 0;
  if (!distances_.get(r, distance_bits)) return stop_unreadable(distances_);
  if (!indices_.get(r, &i)) return stop_unreadable(indices_);
  *index = static_cast<std::int32_t>(i);
  // Counted before the check, so a finding names the entry by its 1-based position.
  ++taken_;
  if (looks_swapped(*pair_, *distance_bits, i)) {
    return stop(swapped_entry(*pair_, point_, taken_, *index));
  }
  return true;
}

bool group_walk::next_entries(const unsigned char** distances, const unsigned char** indices,
                              std::int32_t* n) {
  if (stopped_ || over_ || point_ == 0 || taken_ >= count_) return false;
  const std::int64_t r = record_ + taken_ + 1;
  if (r > pair_->common_records) {
    return stop_incomplete(point_ - 1, record_, cut_off(point_, record_, count_));
  }
  // Capped by the entries left in the group and by the common records; a cut-off group stops on
  // the next call.
  const std::int64_t wanted =
      std::min<std::int64_t>(count_ - taken_, pair_->common_records - r + 1);
  std::int64_t held_distances = 0;
  std::int64_t held_indices = 0;
  if (!distances_.span(r, wanted, distances, &held_distances)) return stop_unreadable(distances_);
  // The index span is asked for only as many records as the distance span held, so both pointers
  // cover the same records.
  if (!indices_.span(r, held_distances, indices, &held_indices)) return stop_unreadable(indices_);
  const auto got = static_cast<std::int32_t>(held_indices);
  for (std::int32_t k = 0; k < got; ++k) {
    // The callers index arrays by these: every index is checked here.
    const std::uint32_t i = record_word(*indices + 4 * k);
    // Unsigned wrap makes one test cover 1..ngp: with ngp 6, index 0 becomes 4294967295 and 7
    // becomes 6, both rejected, while 6 becomes 5 and passes.
    if (i - 1 < static_cast<std::uint32_t>(pair_->ngp)) continue;
    // Includes the bad entry, so the finding names its 1-based position in the group.
    taken_ += k + 1;
    const auto index = static_cast<std::int32_t>(i);
    if (looks_swapped(*pair_, record_word(*distances + 4 * k), i)) {
      return stop(swapped_entry(*pair_, point_, taken_, index));
    }
    return stop(corrupt_at(point_, "index range",
                           "neighbour " + std::to_string(taken_) + ", grid point " +
                               std::to_string(index) + ", outside 1.." +
                               std::to_string(pair_->ngp)));
  }
  // Only when every index checks out are the entries handed over and counted as taken.
  taken_ += got;
  *n = got;
  return true;
}
