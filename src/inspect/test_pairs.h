// Test fixtures of the inspector's tests: result files written byte by byte
// into a fresh temporary folder (the pairs are in test_pair_bytes.h).

#ifndef ZEL_INSPECT_TEST_PAIRS_H
#define ZEL_INSPECT_TEST_PAIRS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "inspect/test_pair_bytes.h"
#include "platform/platform_fake.h"
#include "tests/test_state.h"

// A fresh folder per test, and the fake standard streams cleared.
class InspectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_test_state();
    dir_ = make_temp_folder("zel_inspect_test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string distance_name() const { return path("run.ngdbin"); }
  std::string index_name() const { return path("run.ngibin"); }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  void write_pair(const pair_bytes& p) const {
    write(distance_name(), p.distances);
    write(index_name(), p.indices);
  }
  static std::string contents(const std::string& name) { return read_file_bytes(name); }

  std::string dir_;
};

#endif  // ZEL_INSPECT_TEST_PAIRS_H
