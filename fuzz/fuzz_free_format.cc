// Fuzzing the free-format reader over a file, as the ZEL reader uses it: one
// integer field, then reads of real fields until one fails.
//
// Input: one control byte, then the text. The control byte chooses the
// block size in which the file is read (1 to 64 bytes) and how many fields
// each read asks for. The same text is then read a second time in a single
// block that holds all of it: where the blocks happen to end must never
// change a status or a single bit of a field, so any difference is a fault.
// Every line that the short way for plain lines takes must read the same
// through the full reader.

#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "model/free_format.h"
#include "model/text_source.h"
#include "platform/platform.h"

namespace {

// Every field the reads left behind and every status, in order.
struct transcript {
  std::vector<int> statuses;
  std::vector<std::uint32_t> fields;
  bool operator==(const transcript&) const = default;
};

// A bound on the reads of one input: each successful read takes at least one
// byte, so inputs of libFuzzer's usual sizes never reach it.
constexpr int max_reads = 1 << 16;

// A text holds the marks of the fields that were never assigned.
constexpr std::int32_t integer_mark = 777;
constexpr float real_mark = 77.0f;

transcript read_all(int fd, std::size_t block_size, unsigned plan) {
  transcript t;
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  text_source source = file_source(platform::file_handle{fd}, block_size);

  std::int32_t count = integer_mark;
  read_status status = read_integer_fields(source, &count, 1);
  t.statuses.push_back(static_cast<int>(status));
  t.fields.push_back(static_cast<std::uint32_t>(count));

  float fields[6];
  for (float& f : fields) f = real_mark;
  for (int read = 0; status == read_status::ok && read < max_reads; ++read) {
    // Five fields as in a grid point line, or one to six by the plan.
    const int wanted = (plan & 8) != 0 ? 1 + static_cast<int>((plan + read) % 6) : 5;
    status = read_real_fields(source, fields, wanted);
    t.statuses.push_back(static_cast<int>(status));
    for (int k = 0; k < wanted; ++k) t.fields.push_back(std::bit_cast<std::uint32_t>(fields[k]));
  }
  return t;
}

// The short way for plain lines must read what the full reader reads: for
// every line it takes, the full reader, started at the same line, must read
// it without fault, to the same bits, and stop at the next line.
void check_plain_lines(int fd, const char* text, std::size_t size, int wanted) {
  for (std::size_t start = 0; start < size;) {
    const void* lf = std::memchr(text + start, '\n', size - start);
    const std::size_t next =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1 : size;
    float plain[6];
    if (read_plain_line(text + start, text + next, plain, wanted)) {
      if (lseek(fd, static_cast<off_t>(start), SEEK_SET) != static_cast<off_t>(start)) {
        std::abort();
      }
      text_source source = file_source(platform::file_handle{fd}, 64);
      float full[6];
      for (float& f : full) f = real_mark;
      if (read_real_fields(source, full, wanted) != read_status::ok) {
        std::fprintf(stderr, "the plain line at byte %zu fails the full reader\n", start);
        std::abort();
      }
      for (int k = 0; k < wanted; ++k) {
        if (std::bit_cast<std::uint32_t>(full[k]) != std::bit_cast<std::uint32_t>(plain[k])) {
          std::fprintf(stderr, "field %d of the plain line at byte %zu differs\n", k + 1, start);
          std::abort();
        }
      }
      if (start + source.base + source.begin != next) {
        std::fprintf(stderr, "the full reader ends the plain line at byte %zu elsewhere\n", start);
        std::abort();
      }
    }
    start = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned control = data[0];
  const std::size_t block_size = 1 + (control & 63);
  const unsigned plan = control >> 3;

  const int fd = memory_file("zel_fuzz_text", reinterpret_cast<const char*>(data + 1), size - 1);

  check_plain_lines(fd, reinterpret_cast<const char*>(data + 1), size - 1,
                    (plan & 8) != 0 ? 1 + static_cast<int>(plan % 6) : 5);
  const transcript small_blocks = read_all(fd, block_size, plan);
  const transcript one_block = read_all(fd, size, plan);
  close(fd);
  if (!(small_blocks == one_block)) {
    std::fprintf(stderr, "blocks of %zu bytes read differently from one block\n", block_size);
    std::abort();
  }
  return 0;
}
