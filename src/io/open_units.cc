// The table of open units.

#include "io/open_units.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <utility>

#include "io/result_file.h"
#include "io/side_by_side.h"

namespace {

console_unit console_state;

// The run opens two result files; a few more slots cost nothing.
constexpr std::size_t max_open_files = 8;

// The files that every end of the program still has to close. The run owns
// the records; this table only points at them while they are open.
std::array<result_file*, max_open_files> open_files{};

// Atomic, as two files written side by side may fail at once.
std::atomic<std::int64_t> record_limit{max_record_number};

// Lowers the record limit to through; a limit already lower stays.
void lower_record_limit(std::int64_t through) {
  std::int64_t now = record_limit.load();
  while (through < now && !record_limit.compare_exchange_weak(now, through)) {
  }
}

bool any_open() {
  for (const result_file* slot : open_files) {
    if (slot != nullptr) return true;
  }
  return false;
}

unit_failure write_failure(const result_file& file, platform::os_error os) {
  return unit_failure{error_write, file.channel, file.name, os};
}

// Where the piece of entry p that starts with record from ends: at the
// first group end noted within a piece's reach, or else a whole piece on.
std::int64_t piece_end(const pending_records& p, std::int64_t from, std::int64_t last) {
  const std::int64_t reach = std::min(last, from - 1 + piece_records);
  const result_file& file = *p.file;
  for (std::size_t k = 0; k < file.piece_end_count; ++k) {
    const std::int64_t end = file.piece_ends[k];
    if (end >= from) return std::min(end, reach);
  }
  return reach;
}

// Bytes [from, to) of head followed by run, as the part of each.
void split(const pending_records& p, std::size_t from, std::size_t to, std::string_view* head,
           std::string_view* run) {
  const std::size_t h = p.head.size();
  *head = from < h ? p.head.substr(from, std::min(to, h) - from) : std::string_view();
  *run =
      to > h ? p.run.substr(from > h ? from - h : 0, to - std::max(from, h)) : std::string_view();
}

// Every buffered record of every open file as an entry for put_in_turn,
// each buffer emptied first: the end that reports a failure flushes every
// file again.
std::size_t take_buffers(std::array<pending_records, max_open_files>& pending) {
  std::size_t n = 0;
  for (result_file* slot : open_files) {
    if (slot == nullptr || slot->buffered == 0) continue;
    pending[n++] = {
        slot, slot->buffer_first, std::string_view(slot->buffer.get(), slot->buffered), {}, 0};
    slot->buffered = 0;
  }
  return n;
}

// After a failed write the other files give up the records the failed one
// could not take.
void cut_to_limit(result_file& file) {
  const std::int64_t limit = record_limit.load();
  if (file.records_in_file <= limit) return;
  platform::truncate_file(file.handle, 4 * static_cast<std::uint64_t>(limit));
  file.records_in_file = limit;
}

}  // namespace

console_unit& console() { return console_state; }

unit_failure write_console(int channel_number, std::string_view bytes) {
  if (console_state.stdout_failed || bytes.empty()) return {};
  const platform::os_error error = platform::write_stdout(bytes);
  if (!error.failed()) return {};
  console_state.stdout_failed = true;
  return unit_failure{error_write, channel_number, std::string(console_output_name), error};
}

unit_failure end_console_line() {
  if (!console_state.line_open) return {};
  // Cleared before the write, so that the end which a failing LF starts
  // does not try to end the same line again.
  console_state.line_open = false;
  return write_console(console_state.line_open_channel, "\n");
}

unit_failure close_message_unit() {
  unit_failure failure = end_console_line();
  console_state.message_connected = false;
  console_state.message_overprint = false;
  return failure;
}

void drop_console_after_failure() {
  if (console_state.line_open && !console_state.stdout_failed) platform::write_stdout("\n");
  console_state.line_open = false;
  console_state.message_connected = false;
  console_state.message_overprint = false;
}

bool enter_result_file(result_file* file) {
  for (result_file*& slot : open_files) {
    if (slot != nullptr) continue;
    // A new run of files starts unlimited by an earlier failure.
    if (!any_open()) record_limit = max_record_number;
    slot = file;
    return true;
  }
  return false;
}

bool result_table_has_room() {
  for (const result_file* slot : open_files) {
    if (slot == nullptr) return true;
  }
  return false;
}

namespace {

std::size_t bytes_of(const pending_records& p) { return p.head.size() + p.run.size(); }

// Hands over the next piece of p; false once all of it is handed over.
bool put_piece(pending_records& p, unit_failure* failure) {
  const auto total = static_cast<std::int64_t>(bytes_of(p) / 4);
  if (p.done >= total) return false;
  const std::int64_t from = p.first + p.done;
  const std::int64_t end = piece_end(p, from, p.first + total - 1);
  std::string_view head;
  std::string_view run;
  split(p, 4 * static_cast<std::size_t>(p.done), 4 * static_cast<std::size_t>(end - p.first + 1),
        &head, &run);
  if (head.empty()) std::swap(head, run);
  std::int64_t through = 0;
  *failure = put_records(*p.file, from, head, run, &through);
  p.done = end - p.first + 1;
  if (p.done < total) return true;
  // All of it handed over: the next pieces start after it.
  p.file->piece_end_count = 0;
  p.file->piece_from = std::max(p.file->piece_from, end);
  return false;
}

// Below this many bytes in all, handing half to the lent thread costs more
// than writing both here.
constexpr std::size_t side_by_side_bytes = std::size_t{64} << 10;

// One entry's pieces on one of two threads, in step with the other's: a
// piece starts only once the other entry has handed over all its pieces
// before this one, or all it has, so that neither file is ever more than a
// piece ahead of the other, as when they are written in turn.
struct stepped_entry {
  pending_records* entry = nullptr;
  std::atomic<std::int64_t> pieces{0};  // handed over; all_pieces once done
  unit_failure failure;
  std::int64_t failed_piece = 0;
};

constexpr std::int64_t all_pieces = std::numeric_limits<std::int64_t>::max();

// signal is the two entries' one.
void put_stepped(stepped_entry& own, const stepped_entry& other, step_signal& signal) {
  for (std::int64_t piece = 0;; ++piece) {
    for (std::int64_t seen = other.pieces.load(std::memory_order_acquire); seen < piece;
         seen = other.pieces.load(std::memory_order_acquire)) {
      wait_while_equal(signal, other.pieces, seen);
    }
    unit_failure failure;
    const bool more = put_piece(*own.entry, &failure);
    if (failure.failed() && !own.failure.failed()) {
      own.failure = failure;
      own.failed_piece = piece;
    }
    store_and_wake(signal, own.pieces, more ? piece + 1 : all_pieces);
    if (!more) return;
  }
}

// Two entries side by side; false when no thread is lent.
bool put_side_by_side(pending_records* pending, unit_failure* first_failure) {
  // One object for both threads' work, so that each job captures a single
  // reference and fits in a std::function without an allocation.
  struct {
    stepped_entry first;
    stepped_entry second;
    step_signal signal;
  } both;
  both.first.entry = &pending[0];
  both.second.entry = &pending[1];
  if (!run_side_by_side([&both] { put_stepped(both.first, both.second, both.signal); },
                        [&both] { put_stepped(both.second, both.first, both.signal); })) {
    return false;
  }
  const stepped_entry& first = both.first;
  const stepped_entry& second = both.second;
  // The failure that came first, as in turn: the first entry's at a tie.
  if (second.failure.failed() &&
      (!first.failure.failed() || second.failed_piece < first.failed_piece)) {
    *first_failure = second.failure;
  } else {
    *first_failure = first.failure;
  }
  return true;
}

}  // namespace

unit_failure put_in_turn(pending_records* pending, std::size_t count) {
  unit_failure first_failure;
  // Side by side only for runs that go straight from the caller's memory:
  // where records were buffered, copying them into the buffers cost the
  // writing thread more than handing them over, and a second thread gains
  // less than it takes from the threads that compute.
  if (count == 2 && !pending[0].run.empty() && !pending[1].run.empty() &&
      bytes_of(pending[0]) + bytes_of(pending[1]) >= side_by_side_bytes &&
      put_side_by_side(pending, &first_failure)) {
    return first_failure;
  }
  for (bool left = true; left;) {
    left = false;
    for (std::size_t k = 0; k < count; ++k) {
      unit_failure failure;
      if (put_piece(pending[k], &failure)) left = true;
      if (failure.failed() && !first_failure.failed()) first_failure = failure;
    }
  }
  return first_failure;
}

std::int64_t result_record_limit() { return record_limit; }

unit_failure put_records(result_file& file, std::int64_t first, std::string_view head,
                         std::string_view run, std::int64_t* through) {
  *through = first - 1;
  std::size_t size = head.size() + run.size();
  const std::int64_t records = static_cast<std::int64_t>(size / 4);
  const std::int64_t limit = record_limit.load();
  if (first + records - 1 > limit) {
    size = first > limit ? 0 : static_cast<std::size_t>(limit - first + 1) * 4;
    if (size <= head.size()) {
      head = head.substr(0, size);
      run = {};
    } else {
      run = run.substr(0, size - head.size());
    }
  }
  if (size == 0) return {};
  // r - 1 < 2^31, so the offset needs 34 bits: computed in 64.
  const std::uint64_t offset = 4 * static_cast<std::uint64_t>(first - 1);
  std::size_t written = 0;
  const platform::os_error error =
      run.empty() ? platform::write_at(file.handle, offset, head, &written)
                  : platform::write_pair_at(file.handle, offset, head, run, &written);
  const std::int64_t whole = static_cast<std::int64_t>(written / 4);
  *through = first - 1 + whole;
  if (*through > file.records_in_file) file.records_in_file = *through;
  if (!error.failed()) return {};
  if (written % 4 != 0) {
    // A reader must be able to trust that the file ends after a whole
    // record. Records only ever extend the file, so cutting it back removes
    // exactly the part of a record that got through. Should that fail too,
    // the write's error is still the one to report.
    platform::truncate_file(file.handle, offset + 4 * static_cast<std::uint64_t>(whole));
  }
  lower_record_limit(*through);
  return write_failure(file, error);
}

unit_failure flush_all_result_files() {
  std::array<pending_records, max_open_files> pending;
  return put_in_turn(pending.data(), take_buffers(pending));
}

unit_failure release_result_file(result_file& file) {
  // Out of the table and marked closed before the system is asked, so that
  // whatever happens next never closes its handle twice.
  for (result_file*& slot : open_files) {
    if (slot == &file) slot = nullptr;
  }
  file.open = false;
  const platform::os_error error = platform::close_file(file.handle);
  file.handle = platform::file_handle{};
  if (!error.failed()) return {};
  return unit_failure{error_close, file.channel, file.name, error};
}

unit_failure close_all_result_files() {
  const unit_failure written = flush_all_result_files();
  unit_failure closed;
  for (result_file* slot : open_files) {
    if (slot == nullptr) continue;
    cut_to_limit(*slot);
    unit_failure failure = release_result_file(*slot);
    if (failure.failed() && !closed.failed()) closed = failure;
  }
  return written.failed() ? written : closed;
}

void reset_open_units() {
  console_state = console_unit{};
  open_files.fill(nullptr);
  record_limit = max_record_number;
}
