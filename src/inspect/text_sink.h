// Standard output in large writes: text is collected and handed to the
// system a megabyte at a time, so that an export of millions of pairs costs
// a few hundred system calls. A failed write is kept and reported by finish.

#ifndef ZEL_INSPECT_TEXT_SINK_H
#define ZEL_INSPECT_TEXT_SINK_H

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

class text_sink {
 public:
  static constexpr std::size_t capacity = std::size_t{1} << 20;

  text_sink() { buffer_.reserve(capacity); }

  void put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= capacity) flush();
  }

  // Hands everything to the system. False when a write failed, now or
  // before; *error then names the reason.
  bool finish(std::string* error);

 private:
  void flush();

  std::string buffer_;
  platform::os_error error_;
};

// One line on standard error: "zel_inspect: " and message.
void report_error(std::string_view message);

#endif  // ZEL_INSPECT_TEXT_SINK_H
