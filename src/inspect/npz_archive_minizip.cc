// The archive through minizip, whose file access is routed here to the
// platform layer's files: minizip keeps the zip format, the platform keeps
// the operating system.

#include <minizip/zip.h>

#include <string>

#include "inspect/npz_archive.h"
#include "platform/platform.h"

namespace {

// Entries of 4 GiB or more need ZIP64 sizes in their local headers, which
// minizip writes only when asked before the entry starts.
constexpr std::uint64_t zip32_largest = 0xfffffffe;

// 1980-01-01 00:00, the first day a zip's date can hold: the archive's
// bytes depend on the pair alone, not on when it was exported.
constexpr uLong fixed_dos_date = (1u << 5 | 1u) << 16;

// minizip's file: where its next write lands, and the first failure.
struct zip_file {
  std::string name;
  platform::file_handle handle;
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  platform::os_error error;
};

voidpf ZCALLBACK open_zip_file(voidpf opaque, const void*, int mode) {
  auto* file = static_cast<zip_file*>(opaque);
  if ((mode & ZLIB_FILEFUNC_MODE_CREATE) == 0) return nullptr;  // the archive is only written
  file->error = platform::create_new_file(file->name, &file->handle);
  return file->error.failed() ? nullptr : file;
}

uLong ZCALLBACK read_zip_file(voidpf, voidpf, void*, uLong) { return 0; }

uLong ZCALLBACK write_zip_file(voidpf, voidpf stream, const void* buffer, uLong size) {
  auto* file = static_cast<zip_file*>(stream);
  std::size_t written = 0;
  const platform::os_error e =
      platform::write_at(file->handle, file->position,
                         std::string_view(static_cast<const char*>(buffer), size), &written);
  if (e.failed() && !file->error.failed()) file->error = e;
  file->position += written;
  if (file->position > file->length) file->length = file->position;
  return static_cast<uLong>(written);
}

ZPOS64_T ZCALLBACK tell_zip_file(voidpf, voidpf stream) {
  return static_cast<zip_file*>(stream)->position;
}

long ZCALLBACK seek_zip_file(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<zip_file*>(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      file->position = offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
      file->position += offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_END:
      file->position = file->length + offset;
      return 0;
    default:
      return -1;
  }
}

int ZCALLBACK close_zip_file(voidpf, voidpf stream) {
  auto* file = static_cast<zip_file*>(stream);
  const platform::os_error e = platform::close_file(file->handle);
  file->handle = {};
  if (e.failed() && !file->error.failed()) file->error = e;
  return e.failed() ? -1 : 0;
}

int ZCALLBACK zip_file_error(voidpf, voidpf stream) {
  return static_cast<zip_file*>(stream)->error.failed() ? 1 : 0;
}

// False, with the reason: the system's where a file operation failed.
bool failed(const zip_file& file, int code, std::string* error) {
  *error = file.error.failed() ? platform::error_text(file.error)
                               : "the zip library failed (error " + std::to_string(code) + ")";
  return false;
}

}  // namespace

struct npz_archive::state {
  zip_file file;
  zipFile zip = nullptr;
  bool in_entry = false;
};

npz_archive::npz_archive() : state_(std::make_unique<state>()) {}

npz_archive::~npz_archive() {
  // An archive given up on: its file is closed, and left to the caller,
  // who removes it. minizip's own close would write a central directory.
  if (state_->zip != nullptr) {
    if (state_->in_entry) zipCloseFileInZip(state_->zip);
    zipClose(state_->zip, nullptr);
  } else if (state_->file.handle.valid()) {
    platform::close_file(state_->file.handle);
  }
}

bool npz_archive::available() { return true; }

bool npz_archive::create(const std::string& name) {
  state_->file.name = name;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = open_zip_file;
  functions.zread_file = read_zip_file;
  functions.zwrite_file = write_zip_file;
  functions.ztell64_file = tell_zip_file;
  functions.zseek64_file = seek_zip_file;
  functions.zclose_file = close_zip_file;
  functions.zerror_file = zip_file_error;
  functions.opaque = &state_->file;
  state_->zip = zipOpen2_64(name.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (state_->zip != nullptr) return true;
  failed(state_->file, ZIP_ERRNO, &error_);
  // A file made before minizip gave up is this archive's own: it goes.
  if (state_->file.handle.valid()) {
    platform::close_file(state_->file.handle);
    state_->file.handle = {};
    platform::remove_file(name);
  }
  return false;
}

bool npz_archive::begin_entry(const std::string& entry_name, std::uint64_t size) {
  zip_fileinfo info{};
  info.dosDate = fixed_dos_date;
  const int zip64 = size > zip32_largest ? 1 : 0;
  const int result = zipOpenNewFileInZip64(state_->zip, entry_name.c_str(), &info, nullptr, 0,
                                           nullptr, 0, nullptr, 0, 0, zip64);
  if (result != ZIP_OK) return failed(state_->file, result, &error_);
  state_->in_entry = true;
  return true;
}

bool npz_archive::write(std::string_view bytes) {
  // minizip takes at most an unsigned int's worth of bytes at a time.
  constexpr std::size_t piece = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const std::size_t size = bytes.size() < piece ? bytes.size() : piece;
    const int result = zipWriteInFileInZip(state_->zip, bytes.data(), static_cast<unsigned>(size));
    if (result != ZIP_OK) return failed(state_->file, result, &error_);
    bytes.remove_prefix(size);
  }
  return true;
}

bool npz_archive::end_entry() {
  state_->in_entry = false;
  const int result = zipCloseFileInZip(state_->zip);
  return result == ZIP_OK || failed(state_->file, result, &error_);
}

bool npz_archive::finish(std::string_view comment) {
  const std::string text(comment);
  const int result = zipClose(state_->zip, text.c_str());
  state_->zip = nullptr;
  return result == ZIP_OK || failed(state_->file, result, &error_);
}
