// Fuzzing the threshold reply: arbitrary bytes as standard input to the
// threshold prompt's loop, through the console's own reader and its ends.
//
// Input: one control byte, then the bytes standard input delivers (one line
// per read, as a terminal does). The control byte chooses the size of the
// console's read buffer and whether reading fails once the bytes are used
// up. Checked on every input: a reply that ends the program leaves the
// threshold as it was, ends with one of the reader's error numbers and one
// diagnostic line of its own, and writes nothing on standard output.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/console_input.h"
#include "io/console_output.h"
#include "io/open_units.h"
#include "platform/platform_fake.h"

namespace {

// The prompt comes back until the reply is acceptable; a bound keeps an
// input of endless commas from looping longer than its own length.
constexpr int max_prompts = 1 << 16;

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void check_end(int status, const std::string& diagnostic) {
  const char* expected = nullptr;
  switch (status) {
    case 24:
      expected = "zel_analyzer: severe (24): end of file during read, unit 5, file CONIN$\n";
      break;
    case 39:
      expected =
          "Input/output error\nzel_analyzer: severe (39): error during read, unit 5, file CONIN$\n";
      break;
    case 59:
      expected =
          "zel_analyzer: severe (59): syntax error in free-format input, unit 5, file CONIN$\n";
      break;
    case 64:
      expected = "zel_analyzer: severe (64): input conversion error, unit 5, file CONIN$\n";
      break;
    default:
      fault("unexpected exit status", std::to_string(status));
  }
  if (diagnostic != expected) fault("unexpected diagnostic", diagnostic);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned control = data[0];
  platform::reset_fake();
  platform::fake().stdin_script.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((control & 0x80) != 0) platform::fake().stdin_error = platform::fake_io_error;
  reset_open_units();
  reset_console_input();
  console_source() = stdin_source(1 + (control & 0x7f));

  float threshold = -1.0f;
  for (int prompt = 0; prompt < max_prompts && !(threshold > 0.0f && threshold <= 2.0f); ++prompt) {
    const float before = threshold;
    try {
      read_free_real(&threshold);
    } catch (const platform::fake_exit& end) {
      if (threshold != before) fault("a failed reply changed the threshold", "");
      check_end(end.status, platform::fake().stderr_bytes);
      break;
    }
  }
  if (!platform::fake().stdout_bytes.empty())
    fault("standard output", platform::fake().stdout_bytes);
  return 0;
}
