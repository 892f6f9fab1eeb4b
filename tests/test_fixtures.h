// The fixtures of the unit tests: TestState, each test starting as the
// program does; TestFolder, in a fresh folder of its own besides, which goes
// after the test with whatever result files the test left open in it. And
// the opening of a pair of result files as a run opens them.

#ifndef ZEL_TESTS_TEST_FIXTURES_H
#define ZEL_TESTS_TEST_FIXTURES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/result_output.h"
#include "platform/platform_fake.h"
#include "tests/test_state.h"

class TestState : public ::testing::Test {
 protected:
  void SetUp() override { reset_test_state(); }
};

class TestFolder : public TestState {
 protected:
  void SetUp() override {
    TestState::SetUp();
    dir_ = make_temp_folder("zel_test");
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    // A test that ends early must not leave its files to the next one.
    try {
      close_open_result_files();
    } catch (const platform::fake_exit&) {
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// Opens both result files under the names given and writes their headers,
// the threshold t and ngp, as a run does before its search.
inline void open_result_pair(const std::string& distances_name, const std::string& indices_name,
                             float t, std::int32_t ngp, result_file* distances,
                             result_file* indices) {
  ASSERT_TRUE(open_result_file(distances_name, distance_channel, distances));
  ASSERT_TRUE(open_result_file(indices_name, index_channel, indices));
  for (result_file* file : {distances, indices}) {
    write_record(*file, 1, t);
    write_record(*file, 2, ngp);
  }
}

#endif  // ZEL_TESTS_TEST_FIXTURES_H
