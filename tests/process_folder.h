// The fixture of the whole-process tests: a fresh folder of the test's own
// for the programs to work in, removed after the test.

#ifndef ZEL_TESTS_PROCESS_FOLDER_H
#define ZEL_TESTS_PROCESS_FOLDER_H

#include <gtest/gtest.h>

#include <string>

#include "process_runner.h"

class ProcessFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override { remove_tree(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

#endif  // ZEL_TESTS_PROCESS_FOLDER_H
