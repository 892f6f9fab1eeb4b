// A zip archive written entry by entry, as NumPy's .npz files are: each
// entry stored as it is (no compression: the distances and indices of a
// large pair would cost far more time to deflate than the few per cent it
// saves), in ZIP64 form where an entry or the archive passes 4 GiB. The
// archive is written through the platform layer's files, a new file that
// must not exist yet. Builds without a zip library have only the refusal
// (available() is false, create fails).

#ifndef ZEL_INSPECT_NPZ_ARCHIVE_H
#define ZEL_INSPECT_NPZ_ARCHIVE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class npz_archive {
 public:
  npz_archive();
  ~npz_archive();  // closes the file of an archive not finished, which stays
  npz_archive(const npz_archive&) = delete;
  npz_archive& operator=(const npz_archive&) = delete;

  // False when this build cannot write archives.
  static bool available();

  // Each call returns false on a failure, after which error() gives the
  // reason and only the destructor is left to call.
  bool create(const std::string& name);
  // An entry of exactly size bytes, which write then hands over in pieces.
  bool begin_entry(const std::string& entry_name, std::uint64_t size);
  bool write(std::string_view bytes);
  bool end_entry();
  // Writes the central directory with comment and closes the file.
  bool finish(std::string_view comment);

  const std::string& error() const { return error_; }

 private:
  struct state;
  std::unique_ptr<state> state_;
  std::string error_;
};

#endif  // ZEL_INSPECT_NPZ_ARCHIVE_H
