// The archive of a build without a zip library: every attempt is refused,
// so that export --npz says so instead of writing something else.

#include "inspect/npz_archive.h"

struct npz_archive::state {};

npz_archive::npz_archive() = default;
npz_archive::~npz_archive() = default;

bool npz_archive::available() { return false; }

bool npz_archive::create(const std::string&) {
  error_ = "this build of zel_inspect cannot write .npz files (it was built without minizip)";
  return false;
}
bool npz_archive::begin_entry(const std::string&, std::uint64_t) { return false; }
bool npz_archive::write(std::string_view) { return false; }
bool npz_archive::end_entry() { return false; }
bool npz_archive::finish(std::string_view) { return false; }
