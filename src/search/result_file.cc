// placeholder: being written
#include "search/result_file.h"
#include <cstdlib>
bool open_result_file(std::string_view, int, result_file*) { std::abort(); }
void write_record(result_file&, std::int64_t, std::int32_t) { std::abort(); }
void write_record(result_file&, std::int64_t, float) { std::abort(); }
void close_result_file(result_file&) { std::abort(); }
void close_open_result_files() {}
