// A pair of result files, the distance file and the index file of one run,
// and the walk over their groups: one count record per grid point, in order,
// followed by that many neighbour records, the same record numbers in both
// files. The walk checks what every reader relies on (equal headers and
// counts, counts that fit) over the records both files hold, and tells a pair
// that a run left when it ended early, however far one file got ahead of the
// other, from one that is damaged.

#ifndef ZEL_INSPECT_RESULT_PAIR_H
#define ZEL_INSPECT_RESULT_PAIR_H

#include <cstdint>
#include <string>

#include "inspect/record_reader.h"

// What a look at a pair found.
enum class pair_state {
  sound,       // nothing wrong (so far as the look went)
  incomplete,  // a run that ended early left it: sound up to where it ends
  corrupt,     // a property of every complete pair is broken
  unreadable,  // a file cannot be opened or read
};

struct pair_finding {
  pair_state state = pair_state::sound;
  std::string property;    // corrupt: the broken property, as --help names it
  std::int64_t point = 0;  // corrupt: the grid point that breaks it; 0 for the files as a whole
  std::string detail;      // one phrase; for incomplete an addition in parentheses, or empty
  std::int64_t complete_groups = -1;  // incomplete: the groups that are whole; -1 before any header
  // incomplete: the records both files hold up to the end of the last whole
  // group (or of the header records both hold, before any group): what a
  // trim keeps.
  std::int64_t whole_records = 0;
  std::int64_t ngp = 0;
};

// The finding as one line: "sound", "incomplete: the run ended after grid
// point 5 of 10 (...)", "corrupt: grid point 3: tie order: ...", or the
// reason a file cannot be read.
std::string describe(const pair_finding& finding);

pair_finding corrupt_at(std::int64_t point, std::string property, std::string detail);

struct result_pair {
  record_file distances;
  record_file indices;
  std::uint32_t threshold_bits = 0;
  float threshold = 0;
  std::int32_t ngp = 0;
  // Records that both files hold. A run that ended between the writes of
  // its two files leaves one of them longer: longer is that one (nullptr
  // when their lengths are equal), extra_records what it holds beyond.
  std::int64_t common_records = 0;
  const record_file* longer = nullptr;
  std::int64_t extra_records = 0;
};

// "distance" or "index": how messages name a file of the pair.
const char* file_role(const result_pair& pair, const record_file* file);

// Opens both files and checks everything before the first group: whole
// records, headers, the threshold. False with the finding when the walk
// cannot start (a pair whose headers were never completed in both files is
// incomplete; every other reason is corrupt or unreadable).
bool open_pair(const std::string& distance_name, const std::string& index_name, result_pair* pair,
               pair_finding* finding);

void close_pair(result_pair& pair);

// Closes a pair however the command that opened it ends.
struct pair_closer {
  result_pair& pair;
  ~pair_closer() { close_pair(pair); }
};

// The walk over the groups, in grid point order.
class group_walk {
 public:
  explicit group_walk(result_pair& pair, std::size_t block_bytes = default_block_bytes);

  // Starts the group of the next grid point, skipping what is left of the
  // current one by offset arithmetic. False when the walk is over: after the
  // last group (end() is sound, or corrupt when records follow it) or when
  // it stopped (end() tells why; incomplete where the records both files
  // hold end).
  bool next_group();

  // Goes straight to the group of grid point target (after the current one),
  // reading only the count records of the index file on the way. Counts are
  // compared between the files only at the target. False when the walk
  // stopped before it.
  bool seek_group(std::int32_t target);

  // The next neighbour of the current group. False after its last one, or
  // when the walk stopped in the group (end() tells why): also at an entry
  // that shows the two files given the wrong way round, which the other
  // properties of the walk cannot tell.
  bool next_neighbour(std::int32_t* index, std::uint32_t* distance_bits);

  // The next neighbours of the current group at once, as the readers'
  // blocks hold them: *n >= 1 entries, the distances' records from
  // *distances and the indices' from *indices (record_word reads them). The
  // same entries as next_neighbour in the same order, and false where it
  // would be, except that any index outside 1..NGP stops the walk (with the
  // hint of next_neighbour where the files seem given the wrong way round)
  // before any of its run is handed out: callers may index by them.
  bool next_entries(const unsigned char** distances, const unsigned char** indices,
                    std::int32_t* n);

  std::int32_t point() const { return point_; }
  std::int32_t count() const { return count_; }
  std::int32_t taken() const { return taken_; }  // neighbours read of the current group
  bool stopped() const { return stopped_; }
  const pair_finding& end() const { return end_; }

  // System calls made by the two readers.
  std::int64_t reads() const { return distances_.reads() + indices_.reads(); }

 private:
  bool start_group();
  bool stop(pair_finding finding);
  bool stop_unreadable(const record_reader& reader);
  bool stop_incomplete(std::int64_t whole_groups, std::int64_t next_count_record,
                       std::string detail);
  std::string cut_off(std::int32_t point, std::int64_t count_record, std::int32_t count) const;
  std::string only_count(std::int32_t point, std::int64_t count_record) const;

  result_pair* pair_;
  record_reader distances_;
  record_reader indices_;
  std::int64_t record_ = 3;  // the current group's count record
  std::int32_t point_ = 0;   // 0 before the first group
  std::int32_t count_ = 0;
  std::int32_t taken_ = 0;
  bool stopped_ = false;
  bool over_ = false;
  pair_finding end_;
};

#endif  // ZEL_INSPECT_RESULT_PAIR_H
