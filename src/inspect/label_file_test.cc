/*
 * Tests read_label_file by writing bytes to a file through the fixture's path and write, then
 * reading them back. Good files must give the same labels whatever their line ends, final newline
 * or leading zeros. Bad files must fail with the exact message that follows the file's name, and
 * leave labels empty.
 */
#include "inspect/label_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect/test_pairs.h"

namespace {

// labels and error outlive each case in a loop, so a check on them also proves that
// read_label_file clears labels itself.
class LabelFile : public InspectFiles {
 protected:
  // Each call overwrites the same labels.csv before reading it with ngp grid points.
  bool read(const std::string& bytes, std::int32_t ngp) {
    write(path("labels.csv"), bytes);
    return read_label_file(path("labels.csv"), ngp, &labels, &error);
  }
  std::vector<std::int32_t> labels;
  std::string error;
};

TEST_F(LabelFile, ReadsEveryGridPointsLabel) {
  static const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"as written", "index,label\n1,0\n2,-1\n3,12\n4,0\n"},
      {"CR LF", "index,label\r\n1,0\r\n2,-1\r\n3,12\r\n4,0\r\n"},
      {"no end to the last line", "index,label\n1,0\n2,-1\n3,12\n4,0"},
      {"leading zeros", "index,label\n01,0\n2,-1\n3,012\n4,00\n"},
  };
  // All four cases must give the labels 0, noise, 12, 0: "01" and "012" read as 1 and 12, and "00"
  // as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(read(c.bytes, 4)) << error;
    EXPECT_EQ((std::vector<std::int32_t>{0, noise_label, 12, 0}), labels);
  }
  // A file longer than one block of reading, its lines cut across blocks.
  std::string big = "index,label\n";
  // Lines of about 9 to 14 bytes over 300000 rows come to several megabytes, more than one 1 MiB
  // reading block, so some lines are cut across blocks. The labels run through i % 7 - 1, from -1
  // to 5; for example, i = 7 gives noise.
  const std::int32_t ngp = 300000;
  for (std::int32_t i = 1; i <= ngp; ++i)
    big += std::to_string(i) + "," + std::to_string(i % 7 - 1) + "\n";
  ASSERT_TRUE(read(big, ngp)) << error;
  ASSERT_EQ(static_cast<std::size_t>(ngp), labels.size());
  for (std::int32_t i = 1; i <= ngp; ++i)
    ASSERT_EQ(i % 7 - 1, labels[static_cast<std::size_t>(i - 1)]) << i;
}

TEST_F(LabelFile, ABadFileIsRefusedNamingTheLine) {
  static const struct {
    const char* name;
    std::string bytes;
    // The expected text is compared after the path, so each case is independent of where the
    // fixture puts the file.
    std::string message;  // after the file's name
  } cases[] = {
      {"empty", "", " is empty: it must begin with the header 'index,label'"},
      {"no header", "1,0\n2,0\n3,0\n", " line 1: the header must be 'index,label', not '1,0'"},
      {"another header", "i,label\n1,0\n",
       " line 1: the header must be 'index,label', not 'i,label'"},
      {"a long header, its start quoted", "index,label,and,a,good,many,more,fields,besides\n",
       " line 1: the header must be 'index,label', not "
       "'index,label,and,a,good,many,more,fields,...'"},
      {"a missing label", "index,label\n1,0\n2\n3,0\n",
       " line 3: '2' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"a label below -1", "index,label\n1,0\n2,-2\n3,0\n",
       " line 3: '2,-2' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"a label not whole", "index,label\n1,0.5\n",
       " line 2: '1,0.5' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"a label too large", "index,label\n1,2147483648\n",
       " line 2: '1,2147483648' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"a third field", "index,label\n1,0,7\n",
       " line 2: '1,0,7' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"a space", "index,label\n1, 0\n",
       " line 2: '1, 0' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"an empty line", "index,label\n1,0\n\n2,0\n",
       " line 3: '' is no row 'index,label': a grid point from 1 and a label from -1"},
      {"index 0", "index,label\n0,0\n",
       " line 2: grid point 0 is not in 1..3, the grid points of the result files"},
      {"a repeated index", "index,label\n1,0\n2,0\n2,1\n3,0\n",
       " line 4: grid point 2 again: each has one row"},
      {"a missing index", "index,label\n1,0\n3,0\n",
       " line 3: grid point 3 where 2 was due: the rows go from 1 in order, one per grid point"},
      {"an index past NGP", "index,label\n1,0\n2,0\n3,0\n4,0\n",
       " line 5: grid point 4 is not in 1..3, the grid points of the result files"},
      {"too few rows", "index,label\n1,0\n2,0\n",
       " labels 2 of the 3 grid points of the result files"},
      {"the header alone", "index,label\n", " labels 0 of the 3 grid points of the result files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case claims 3 grid points, so both a short file and a fourth row fail.
    EXPECT_FALSE(read(c.bytes, 3));
    EXPECT_EQ(path("labels.csv") + c.message, error);
    EXPECT_TRUE(labels.empty());
  }
  // Only the prefix is checked, since the rest is the platform's own error text.
  EXPECT_FALSE(read_label_file(path("none.csv"), 3, &labels, &error));
  EXPECT_EQ(0u, error.find("cannot open " + path("none.csv") + ": ")) << error;
}

}  // namespace
