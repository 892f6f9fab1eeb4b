// The reset of the unit tests' shared state.

#include "tests/test_state.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "io/console_input.h"
#include "io/open_units.h"
#include "platform/platform_fake.h"
#include "search/distance_kernel.h"

void reset_test_state() {
  platform::reset_fake();
  reset_open_units();
  reset_console_input();
  use_widest_vector_unit();
}

// The units are tried widest first and the first one use_vector_unit takes wins; if none is taken,
// the choice stays as it was.
void use_widest_vector_unit() {
  for (vector_unit_kind kind : {vector_unit_kind::avx512, vector_unit_kind::avx2,
                                vector_unit_kind::sse2, vector_unit_kind::plain}) {
    if (use_vector_unit(kind)) return;
  }
}

std::string make_temp_folder(std::string_view stem) {
  // Static, so it is seeded once per process and each later call draws new names.
  static std::mt19937_64 names{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        base / (std::string(stem) + "_" + std::to_string(names() % 1000000000u));
    std::error_code error;
    // create_directory is false for a folder that exists: another name then.
    if (std::filesystem::create_directory(folder, error)) return folder.string();
  }
  // After 100 names that exist or fail to be made.
  return {};
}
