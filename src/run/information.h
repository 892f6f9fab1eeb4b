// The two questions the program answers from its command line: --help and
// --version. Every other argument is ignored, as the program takes none.

#ifndef ZEL_RUN_INFORMATION_H
#define ZEL_RUN_INFORMATION_H

// When the first argument is --help or --version, writes the usage or the
// version on standard output and ends the program with status 0; returns
// otherwise.
void answer_information_request(int argc, const char* const* argv);

#endif  // ZEL_RUN_INFORMATION_H
