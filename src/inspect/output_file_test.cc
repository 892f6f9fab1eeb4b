/*
 * Tests output_file and may_replace_output on the fake platform. A three-megabyte text, fed line
 * by line, must reach its name only at commit and whole. Refused writes early or midway must leave
 * the old file and no temporary. An output never committed leaves nothing, and replacement is
 * allowed only for a file that begins with one of the openings.
 */
#include "inspect/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "inspect/test_pairs.h"

namespace {

class OutputFile : public InspectFiles {
 protected:
  // Three megabytes in lines, so that the file is written in several parts.
  static std::string many_lines() {
    std::string text;
    // Numbers one per line until the text reaches 3 MiB. At a 1 MiB flush threshold this forces
    // several writes before commit.
    for (int k = 0; text.size() < (std::size_t{3} << 20); ++k) text += std::to_string(k) + "\n";
    return text;
  }
  static void put_lines(output_file& file, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      // Every line ends in '\n', so find never misses and end stays within the text.
      const std::size_t end = text.find('\n', at) + 1;
      file.put(std::string_view(text).substr(at, end - at));
      at = end;
    }
  }
};

}  // namespace

TEST_F(OutputFile, ALargeOutputArrivesWholeUnderItsName) {
  const std::string name = path("big.csv");
  write(name, "index,label\nthe old table\n");
  const std::string text = many_lines();
  std::string error;
  {
    output_file file(name);
    ASSERT_TRUE(file.open(&error)) << error;
    put_lines(file, text);
    // Until commit the name still holds the old table, although megabytes were already flushed to
    // the temporary file.
    EXPECT_EQ("index,label\nthe old table\n", contents(name));  // not yet
    ASSERT_TRUE(file.commit(&error)) << error;
  }
  EXPECT_EQ(text, contents(name));
  EXPECT_FALSE(std::filesystem::exists(output_temporary_name(name)));
}

TEST_F(OutputFile, AFailureLeavesTheOldFileAndNoTemporaryFile) {
  const std::string name = path("big.csv");
  const std::string old = "index,label\nthe old table\n";
  const std::string text = many_lines();
  // A fault from byte 10 fails the first flush. From 3 << 19, 1.5 MiB, the first megabyte is
  // written and a later flush fails.
  for (std::uint64_t from : {std::uint64_t{10}, std::uint64_t{3} << 19}) {
    SCOPED_TRACE(from);
    reset_test_state();
    write(name, old);
    platform::fake().file_faults[output_temporary_name(name)] = {.refuse_writes_from = from};
    output_file file(name);
    std::string error;
    ASSERT_TRUE(file.open(&error)) << error;
    put_lines(file, text);
    EXPECT_FALSE(file.commit(&error));
    EXPECT_EQ(0u, error.find("cannot write " + name + ": ")) << error;
    EXPECT_EQ(old, contents(name));
    EXPECT_FALSE(std::filesystem::exists(output_temporary_name(name)));
  }
}

// A file never committed (the command failed on the way) leaves nothing.
TEST_F(OutputFile, AnAbandonedOutputIsRemoved) {
  const std::string name = path("t.csv");
  {
    output_file file(name);
    std::string error;
    ASSERT_TRUE(file.open(&error)) << error;
    file.put("index,label\n");
    EXPECT_TRUE(std::filesystem::exists(output_temporary_name(name)));
  }
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists(output_temporary_name(name)));
}

TEST_F(OutputFile, OnlyAFileThatBeginsWithAnOpeningMayBeReplaced) {
  const std::string name = path("t.csv");
  std::string error;
  EXPECT_TRUE(may_replace_output(name, {"index,label\n"}, "a table", &error));
  write(name, "index,label\n1,0\n");
  // Any one opening is enough.
  EXPECT_TRUE(may_replace_output(name, {"other\n", "index,label\n"}, "a table", &error));
  // Refused cases: "index,label" lacks the newline, "index,labels\n" differs at its twelfth byte,
  // and an empty file and "1,0\n" match nothing.
  for (const char* text : {"index,label", "index,labels\n", "", "1,0\n"}) {
    SCOPED_TRACE(text);
    write(name, text);
    EXPECT_FALSE(may_replace_output(name, {"index,label\n"}, "a table", &error));
    EXPECT_EQ("will not replace " + name + ": it is not a table", error);
  }
}
