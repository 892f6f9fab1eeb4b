// trim: the whole check first, then the two truncations, the longer file
// first.

#include "inspect/pair_trim.h"

#include <cstdint>
#include <utility>

#include "inspect/pair_check.h"
#include "inspect/record_reader.h"
#include "platform/platform.h"

namespace {

std::string records_text(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

// The lengths of both files now; false with the reason when one cannot be
// measured.
bool measure(const std::string& name, std::uint64_t* bytes, std::string* error) {
  record_file file;
  if (!open_record_file(name, &file, error)) return false;
  *bytes = file.bytes;
  close_record_file(file);
  return true;
}

// Where the files end after the cut, in words: the groups they keep.
std::string kept_text(const pair_finding& f) {
  if (f.complete_groups < 0) return "the header records both files hold";
  if (f.complete_groups == 0) return "the headers, before grid point 1 of " + std::to_string(f.ngp);
  return "grid points 1 to " + std::to_string(f.complete_groups) + " of " + std::to_string(f.ngp);
}

// Where both files end already, in words.
std::string end_text(const pair_finding& f) {
  if (f.complete_groups < 0) return "inside the headers";
  if (f.complete_groups == 0)
    return "after the headers, before grid point 1 of " + std::to_string(f.ngp);
  return "after grid point " + std::to_string(f.complete_groups) + " of " + std::to_string(f.ngp) +
         ", a whole group in both";
}

trim_outcome outcome(trim_result result, std::string text) { return {result, std::move(text)}; }

}  // namespace

trim_outcome trim_pair(const std::string& distance_name, const std::string& index_name) {
  std::uint64_t before[2] = {0, 0};
  std::string error;
  if (!measure(distance_name, &before[0], &error) || !measure(index_name, &before[1], &error)) {
    return outcome(trim_result::failed, error);
  }
  pair_summary summary;
  const pair_finding f = check_pair(distance_name, index_name, &summary);
  const std::string refusal = "refused, both files left as they are: ";
  switch (f.state) {
    case pair_state::unreadable:
      return outcome(trim_result::failed, f.detail);
    case pair_state::corrupt:
      return outcome(trim_result::refused, refusal + describe(f));
    case pair_state::sound:
      return outcome(trim_result::unchanged,
                     "nothing to trim: the pair is complete: " + std::to_string(summary.ngp) +
                         (summary.ngp == 1 ? " grid point" : " grid points"));
    case pair_state::incomplete:
      break;
  }
  // A file that changed while it was checked may belong to a run that is
  // still writing it: cut, it would get a hole, not an end.
  std::uint64_t after[2] = {0, 0};
  if (!measure(distance_name, &after[0], &error) || !measure(index_name, &after[1], &error)) {
    return outcome(trim_result::failed, error);
  }
  if (after[0] != before[0] || after[1] != before[1]) {
    return outcome(trim_result::refused,
                   refusal + "a file changed while it was checked; is the run still going?");
  }
  const std::uint64_t length = 4 * static_cast<std::uint64_t>(f.whole_records);
  if (before[0] == length && before[1] == length) {
    return outcome(trim_result::unchanged, "nothing to trim: both files end " + end_text(f));
  }
  // The longer file first: should the second cut fail, the pair is still
  // one that check calls incomplete, and trim can be run again.
  const bool distance_first = before[0] >= before[1];
  for (const std::string* name : {distance_first ? &distance_name : &index_name,
                                  distance_first ? &index_name : &distance_name}) {
    const std::uint64_t bytes = name == &distance_name ? before[0] : before[1];
    if (bytes == length) continue;
    if (const platform::os_error e = platform::truncate_named_file(*name, length); e.failed()) {
      return outcome(trim_result::failed, "cannot cut " + *name + " to " +
                                              records_text(f.whole_records) + ": " +
                                              platform::error_text(e));
    }
  }
  return outcome(trim_result::trimmed,
                 "trimmed to " + kept_text(f) + ": " + records_text(f.whole_records) + " per file");
}
