// Test fixtures of the inspector's tests: result files written byte by byte
// into a fresh temporary folder (the pairs are in test_pair_bytes.h).

#ifndef ZEL_INSPECT_TEST_PAIRS_H
#define ZEL_INSPECT_TEST_PAIRS_H

#include <string>

#include "inspect/test_pair_bytes.h"
#include "tests/test_bytes.h"
#include "tests/test_fixtures.h"

// A fresh folder per test, and the fake standard streams cleared.
class InspectFiles : public TestFolder {
 protected:
  std::string distance_name() const { return path("run.ngdbin"); }
  std::string index_name() const { return path("run.ngibin"); }

  void write(const std::string& name, const std::string& bytes) const {
    write_file_bytes(name, bytes);
  }
  void write_pair(const pair_bytes& p) const {
    write(distance_name(), p.distances);
    write(index_name(), p.indices);
  }
  static std::string contents(const std::string& name) { return read_file_bytes(name); }
};

#endif  // ZEL_INSPECT_TEST_PAIRS_H
