// The strict reader of a labels file, in large blocks through the
// platform layer.

#include "inspect/label_file.h"

#include <string_view>

#include "inspect/number_text.h"
#include "model/read_size.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view header = "index,label";
constexpr std::size_t block_bytes = std::size_t{1} << 20;
// A bad line is quoted up to this many characters: enough to recognise it.
constexpr std::size_t quoted_room = 40;

std::string quoted(std::string_view text) {
  if (text.size() > quoted_room) return "'" + std::string(text.substr(0, quoted_room)) + "...'";
  return "'" + std::string(text) + "'";
}

// "-1" or a whole number without sign up to the largest 32-bit one.
bool parse_label(std::string_view text, std::int32_t* label) {
  if (text == "-1") {
    *label = noise_label;
    return true;
  }
  std::int64_t value = 0;
  if (!parse_count(std::string(text), 2147483647, &value)) return false;
  *label = static_cast<std::int32_t>(value);
  return true;
}

// Takes the lines one by one and keeps the labels.
class label_rows {
 public:
  label_rows(const std::string& name, std::int32_t ngp, std::vector<std::int32_t>* labels)
      : name_(name), ngp_(ngp), labels_(labels) {}

  bool take(std::string_view line, std::string* error) {
    ++line_number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_number_ == 1) {
      if (line == header) return true;
      return fail("the header must be '" + std::string(header) + "', not " + quoted(line), error);
    }
    const std::size_t comma = line.find(',');
    std::int64_t index = 0;
    std::int32_t label = 0;
    if (comma == std::string_view::npos ||
        !parse_count(std::string(line.substr(0, comma)), 2147483647, &index) ||
        !parse_label(line.substr(comma + 1), &label)) {
      return fail(
          quoted(line) + " is no row 'index,label': a grid point from 1 and a label from -1",
          error);
    }
    const std::int64_t due = static_cast<std::int64_t>(labels_->size()) + 1;
    if (index < 1 || index > ngp_) {
      return fail("grid point " + std::to_string(index) + " is not in 1.." + std::to_string(ngp_) +
                      ", the grid points of the result files",
                  error);
    }
    if (index < due) {
      return fail("grid point " + std::to_string(index) + " again: each has one row", error);
    }
    if (index > due) {
      return fail("grid point " + std::to_string(index) + " where " + std::to_string(due) +
                      " was due: the rows go from 1 in order, one per grid point",
                  error);
    }
    labels_->push_back(label);
    return true;
  }

  bool finish(std::string* error) const {
    if (line_number_ == 0) {
      *error = name_ + " is empty: it must begin with the header '" + std::string(header) + "'";
      return false;
    }
    if (static_cast<std::int64_t>(labels_->size()) != ngp_) {
      *error = name_ + " labels " + std::to_string(labels_->size()) + " of the " +
               std::to_string(ngp_) + " grid points of the result files";
      return false;
    }
    return true;
  }

 private:
  bool fail(const std::string& what, std::string* error) const {
    *error = name_ + " line " + std::to_string(line_number_) + ": " + what;
    return false;
  }

  const std::string& name_;
  std::int32_t ngp_;
  std::vector<std::int32_t>* labels_;
  std::int64_t line_number_ = 0;
};

// Reads the file in blocks and hands each whole line to rows.
bool read_lines(const std::string& name, platform::file_handle file, label_rows& rows,
                std::string* error) {
  // A small file is read whole in a block of its own size.
  std::string block(read_size_for(file, block_bytes), '\0');
  std::string pending;  // the start of a line that the last block cut
  for (;;) {
    std::size_t got = 0;
    if (platform::os_error e = platform::read_file(file, block.data(), block.size(), &got);
        e.failed()) {
      *error = "cannot read " + name + ": " + platform::error_text(e);
      return false;
    }
    if (got == 0) break;
    std::string_view text(block.data(), got);
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
      bool taken = false;
      if (pending.empty()) {
        taken = rows.take(text.substr(0, end), error);
      } else {
        pending.append(text.substr(0, end));
        taken = rows.take(pending, error);
        pending.clear();
      }
      if (!taken) return false;
      text.remove_prefix(end + 1);
    }
    pending.append(text);
  }
  return (pending.empty() || rows.take(pending, error)) && rows.finish(error);
}

}  // namespace

bool read_label_file(const std::string& name, std::int32_t ngp, std::vector<std::int32_t>* labels,
                     std::string* error) {
  labels->clear();
  platform::file_handle file;
  if (platform::os_error e = platform::open_for_reading(name, &file); e.failed()) {
    *error = "cannot open " + name + ": " + platform::error_text(e);
    return false;
  }
  label_rows rows(name, ngp, labels);
  const bool read = read_lines(name, file, rows, error);
  // Nothing was written: a failed close loses nothing.
  platform::close_file(file);
  if (!read) labels->clear();
  return read;
}
