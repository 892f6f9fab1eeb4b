// export --npz: the row pointers from the counts, then the indices and
// the distances from two walks, streamed into the archive's entries.

#include "inspect/npz_export.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "inspect/npy_header.h"
#include "inspect/npz_archive.h"
#include "inspect/output_file.h"
#include "inspect/result_pair.h"
#include "inspect/text_sink.h"
#include "platform/platform.h"

namespace {

// The end of central directory record before the comment: its signature,
// then 16 bytes, then the comment's length.
constexpr std::string_view end_signature("PK\x05\x06", 4);
constexpr std::size_t end_record_bytes = 22;

// An array's bytes, little-endian as the headers say, handed to the archive
// a megabyte at a time.
class array_stream {
 public:
  explicit array_stream(npz_archive& archive) : archive_(archive) { bytes_.reserve(piece); }

  bool put32(std::uint32_t v) { return put(v, 4); }
  bool put64(std::uint64_t v) { return put(v, 8); }

  // Hands over what is left and ends the entry.
  bool finish() { return archive_.write(bytes_) && archive_.end_entry(); }

 private:
  static constexpr std::size_t piece = std::size_t{1} << 20;

  bool put(std::uint64_t v, int size) {
    for (int k = 0; k < size; ++k) bytes_ += static_cast<char>((v >> (8 * k)) & 0xffu);
    if (bytes_.size() < piece) return true;
    const bool written = archive_.write(bytes_);
    bytes_.clear();
    return written;
  }

  npz_archive& archive_;
  std::string bytes_;
};

// Starts entry name as a .npy file of count elements of element_bytes each.
bool begin_array(npz_archive& archive, const std::string& name, std::string_view descr,
                 std::vector<std::int64_t> shape, std::uint64_t element_bytes) {
  std::uint64_t count = 1;
  for (std::int64_t n : shape) count *= static_cast<std::uint64_t>(n);
  const std::string header = npy_header(descr, shape);
  return archive.begin_entry(name, header.size() + count * element_bytes) && archive.write(header);
}

// What stopped the export: the archive (its error says why), or the walk.
struct export_end {
  bool archive_failed = false;
  pair_finding walk;
};

// indptr: the counts summed, from the count records alone. *entries is
// their sum. scipy takes 32-bit offsets where they fit and 64-bit ones
// beyond; the files' length bounds the sum before the walk adds it up.
// (zel_analyzer numbers its records with 32 bits, so its files always fit;
// the 64-bit form keeps the export right for files of any length.)
export_end write_indptr(result_pair& pair, npz_archive& archive, std::int64_t* entries) {
  const std::int64_t most = pair.common_records - 2 - pair.ngp;
  const bool wide = most > std::numeric_limits<std::int32_t>::max();
  export_end end;
  if (!begin_array(archive, "indptr.npy", wide ? "<i8" : "<i4", {std::int64_t{pair.ngp} + 1},
                   wide ? 8 : 4)) {
    end.archive_failed = true;
    return end;
  }
  array_stream out(archive);
  const auto put = [&](std::int64_t v) {
    return wide ? out.put64(static_cast<std::uint64_t>(v))
                : out.put32(static_cast<std::uint32_t>(v));
  };
  std::int64_t sum = 0;
  bool written = put(0);
  group_walk walk(pair);
  while (written && walk.next_group()) {
    sum += walk.count();
    written = put(sum);
  }
  end.archive_failed = !written || (walk.end().state == pair_state::sound && !out.finish());
  end.walk = walk.end();
  *entries = sum;
  return end;
}

// indices (0-based, so grid point j is column j - 1) or data (the
// distances' bits), one 32-bit element per entry, in the files' order.
export_end write_entries(result_pair& pair, npz_archive& archive, std::int64_t entries,
                         bool indices) {
  export_end end;
  if (!begin_array(archive, indices ? "indices.npy" : "data.npy", indices ? "<i4" : "<f4",
                   {entries}, 4)) {
    end.archive_failed = true;
    return end;
  }
  array_stream out(archive);
  bool written = true;
  group_walk walk(pair);
  while (written && walk.next_group()) {
    std::int32_t j = 0;
    std::uint32_t bits = 0;
    while (written && walk.next_neighbour(&j, &bits)) {
      if (indices && (j < 1 || j > pair.ngp)) {
        // scipy would refuse the whole matrix for one column outside it.
        end.walk = corrupt_at(walk.point(), "index range",
                              "neighbour " + std::to_string(walk.taken()) + ", grid point " +
                                  std::to_string(j) + ", outside 1.." + std::to_string(pair.ngp));
        return end;
      }
      written = indices ? out.put32(static_cast<std::uint32_t>(j - 1)) : out.put32(bits);
    }
  }
  end.archive_failed = !written || (walk.end().state == pair_state::sound && !out.finish());
  end.walk = walk.end();
  return end;
}

// format ("csr", as bytes) and shape (NGP x NGP).
bool write_small_arrays(const result_pair& pair, npz_archive& archive) {
  array_stream shape(archive);
  if (!begin_array(archive, "format.npy", "|S3", {}, 3) || !archive.write("csr") ||
      !archive.end_entry() || !begin_array(archive, "shape.npy", "<i8", {2}, 8)) {
    return false;
  }
  return shape.put64(static_cast<std::uint64_t>(pair.ngp)) &&
         shape.put64(static_cast<std::uint64_t>(pair.ngp)) && shape.finish();
}

// The whole archive, in the order scipy.sparse.save_npz writes its arrays
// but for indptr, whose walk over the counts alone finds most of what can
// stop the export before the long walks start.
export_end write_archive(result_pair& pair, npz_archive& archive) {
  std::int64_t entries = 0;
  export_end end = write_indptr(pair, archive, &entries);
  if (end.archive_failed || end.walk.state != pair_state::sound) return end;
  for (bool indices : {true, false}) {
    end = write_entries(pair, archive, entries, indices);
    if (end.archive_failed || end.walk.state != pair_state::sound) return end;
  }
  end.archive_failed = !write_small_arrays(pair, archive) || !archive.finish(npz_comment);
  return end;
}

}  // namespace

bool may_replace_npz(const std::string& name, std::string* error) {
  if (!platform::entry_exists(name)) return true;
  platform::file_handle file;
  platform::os_error e = platform::open_for_reading(name, &file);
  std::uint64_t size = 0;
  std::string tail(end_record_bytes + npz_comment.size(), '\0');
  std::size_t got = 0;
  if (!e.failed()) e = platform::file_size(file, &size);
  if (!e.failed() && size >= tail.size()) {
    e = platform::read_at(file, size - tail.size(), tail.data(), tail.size(), &got);
  }
  if (file.valid()) platform::close_file(file);
  if (e.failed()) {
    *error = "will not replace " + name + ": " + platform::error_text(e);
    return false;
  }
  const std::string length{static_cast<char>(npz_comment.size() & 0xffu),
                           static_cast<char>(npz_comment.size() >> 8)};
  const std::string_view read(tail.data(), got);
  if (got == tail.size() && read.substr(0, 4) == end_signature && read.substr(20, 2) == length &&
      read.substr(end_record_bytes) == npz_comment) {
    return true;
  }
  *error = "will not replace " + name + ": it is not a .npz file written by zel_inspect";
  return false;
}

int run_export_npz(const inspect_request& request) {
  if (!npz_archive::available()) {
    report_error(
        "export: this build of zel_inspect cannot write .npz files: it was built "
        "without minizip");
    return status_failed;
  }
  result_pair pair;
  pair_finding finding;
  if (!open_pair(request.distance_file, request.index_file, &pair, &finding)) {
    return walk_failure(request, finding);
  }
  std::string refusal;
  if (!may_replace_npz(request.npz_file, &refusal)) {
    close_pair(pair);
    report_error("export: " + refusal);
    return status_failed;
  }
  // The same temporary name as every other output of the inspector.
  const std::string temporary = output_temporary_name(request.npz_file);
  export_end end;
  std::string archive_error;
  bool created = false;
  {
    npz_archive archive;
    created = archive.create(temporary);
    end.archive_failed = !created;
    if (created) end = write_archive(pair, archive);
    if (end.archive_failed) archive_error = archive.error();
  }
  close_pair(pair);
  if (!created) {
    report_error("export: cannot write " + request.npz_file + ": cannot create " + temporary +
                 ": " + archive_error);
    return status_failed;
  }
  platform::os_error renamed;
  if (!end.archive_failed && end.walk.state == pair_state::sound) {
    renamed = platform::rename_file(temporary, request.npz_file);
    if (!renamed.failed()) return status_ok;
  }
  platform::remove_file(temporary);
  if (end.archive_failed || renamed.failed()) {
    report_error("export: cannot write " + request.npz_file + ": " +
                 (renamed.failed() ? platform::error_text(renamed) : archive_error));
    return status_failed;
  }
  return walk_failure(request, end.walk);
}
