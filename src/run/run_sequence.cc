// The run, from the banner to the end.

#include "run/run_sequence.h"

#include <cstdint>
#include <optional>
#include <string>

#include "io/console_input.h"
#include "io/console_output.h"
#include "io/program_end.h"
#include "io/result_output.h"
#include "model/zel_reader.h"
#include "platform/platform.h"
#include "run/error_stop.h"
#include "run/file_selection.h"
#include "search/fast_search.h"
#include "search/neighbour_search.h"

namespace {

constexpr std::string_view banner[] = {
    "  -------------------------------------------------------------------------",
    "  |                                                                       |",
    "  |   ZEL Analyzer ver 2.0                                                |",
    "  |                                                                       |",
    "  |   Written by the zel_analyzer developers                              |",
    "  |   The zel_analyzer project                                            |",
    "  |                                                                       |",
    "  -------------------------------------------------------------------------",
};

constexpr std::string_view threshold_prompt =
    ">> stress difference threshold <positive, less than 2.0> = ? ";
constexpr std::string_view search_start =
    " ***** searching for nearest points for each grid point... *****";

bool acceptable_threshold(float t) { return t > 0.0f && t <= 2.0f; }

// The prompt comes back, with nothing else said, until the reply is in
// (0, 2]; 2 itself is accepted although the prompt says "less than".
float ask_threshold() {
  float threshold = -1.0f;
  write_free_line(output_channel::default_output);
  while (!acceptable_threshold(threshold)) {
    write_formatted_line(output_channel::message, {text_piece(threshold_prompt)}, line_end::none);
    read_free_real(&threshold);
  }
  return threshold;
}

void write_headers(result_file& file, float threshold, std::int32_t ngp) {
  write_record(file, 1, threshold);
  write_record(file, 2, ngp);
}

// After an interrupt the program ends as an interrupted program ends on
// this platform, once every record computed has reached the result files,
// and says on standard error what the files hold: an interrupted run
// leaves no other trace of where it stopped.
[[noreturn]] void end_after_interrupt(std::int64_t last_group, std::int32_t ngp) {
  close_open_result_files();
  end_open_line();
  const std::string last = std::to_string(last_group);
  platform::write_stderr(
      "zel_analyzer: interrupted after grid point " + last + " of " + std::to_string(ngp) +
      "; both result files hold the complete groups of grid points 1 to " + last + "\n");
  platform::end_as_interrupted();
}

}  // namespace

void show_title() {
  write_free_line(output_channel::default_output);
  for (std::string_view line : banner) {
    write_free_line(output_channel::default_output, {text_item(line)});
  }
}

void run_sequence(const run_settings& settings) {
  // The console's input buffer is taken before anything else, so that a
  // shortage of memory later in the run never finds the threshold prompt
  // or the pause without it.
  console_source();
  show_title();
  check_home_dir();
  const run_files files = choose_files();
  check_files(files);
  write_file_report(files);

  std::int32_t ngp = 0;
  grid_points points;
  zel_failure failure = read_zel_file(files.zel, &ngp, &points);
  if (failure.failed) {
    error_stop(
        points, "read_zel_file", failure.message,
        failure.line_number > 0 ? std::optional<std::int32_t>(failure.line_number) : std::nullopt);
  }
  write_free_line(output_channel::message, {text_item("NGP = "), integer_item(ngp)});

  const float threshold = ask_threshold();
  write_free_line(output_channel::message,
                  {text_item("stress_diff_threshold = "), real_item(threshold)});

  // Both records stay where they are until the end: the end of the program
  // closes them through their registration.
  result_file distances;
  result_file indices;
  if (!open_result_file(files.distances, distance_channel, &distances, settings.result_buffer) ||
      !open_result_file(files.indices, index_channel, &indices, settings.result_buffer)) {
    error_stop(points, "main", "cannot open result file");
  }
  write_headers(distances, threshold, ngp);
  write_headers(indices, threshold, ngp);

  write_free_line(output_channel::message);
  write_formatted_line(output_channel::message, {text_piece(search_start)});
  set_overprint();

  search_output output{&distances, &indices, 2};
  // An interrupt during the search waits for the end of a grid point's
  // group, so that nothing computed is lost.
  platform::catch_interrupts();
  const search_outcome outcome = settings.reference_search
                                     ? reference_search(points, ngp, threshold, output)
                                     : fast_search(points, ngp, threshold, output);
  if (outcome.end == search_end::no_memory) {
    error_stop(points, outcome.subprogram, outcome.message);
  }
  if (outcome.end == search_end::interrupted) end_after_interrupt(outcome.last_group, ngp);
  close_result_file(distances);
  close_result_file(indices);
  // Only now that every record is in the files may an interrupt end the
  // program at once again; one caught after the last group ends it here.
  platform::restore_interrupts();
  if (platform::interrupt_pending()) end_after_interrupt(outcome.last_group, ngp);
  close_message_channel();
  free_points(points);

  write_free_line(output_channel::message);
  write_free_line(output_channel::message, {text_item("----- complete -----")});
  pause_program();
  end_program();
}
