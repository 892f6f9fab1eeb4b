/*
 * Prepares the process, answers --help or --version and exits if asked, otherwise runs the whole
 * program, which never returns.
 */
#include "platform/platform.h"
#include "run/information.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  platform::start_process();
  answer_information_request(argc, argv);
  run_sequence();
}
