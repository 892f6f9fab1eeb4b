/*
 * Checks npy_header against numpy's own header bytes for six arrays: two element widths, an empty
 * shape, a zero and a nine-digit first dimension, and two dimensions. Each case must give one
 * 128-byte header: the magic, the version and the length first, then the dict, then spaces and a
 * line end.
 */
#include "inspect/npy_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The expected bytes are numpy's own, from
// numpy.lib.format.write_array_header_1_0 (numpy 1.24).
TEST(NpyHeader, IsNumpysOwnByteForByte) {
  const std::string start("\x93NUMPY\x01\x00v\x00", 10);  // 0x76 = 118 bytes follow
  const struct {
    const char* descr;
    std::vector<std::int64_t> shape;
    std::string dict;
  } cases[] = {
      {"<i4", {2}, "{'descr': '<i4', 'fortran_order': False, 'shape': (2,), }"},
      {"<i8", {2}, "{'descr': '<i8', 'fortran_order': False, 'shape': (2,), }"},
      {"|S3", {}, "{'descr': '|S3', 'fortran_order': False, 'shape': (), }"},
      {"<i4", {0}, "{'descr': '<i4', 'fortran_order': False, 'shape': (0,), }"},
      {"<f4", {454000000}, "{'descr': '<f4', 'fortran_order': False, 'shape': (454000000,), }"},
      {"<i4", {3, 4}, "{'descr': '<i4', 'fortran_order': False, 'shape': (3, 4), }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    const std::string header = npy_header(c.descr, c.shape);
    // Every dict here, with its growth room, fits within two 64-byte units. So each header is 10
    // bytes of magic, version and length plus 118 of dict and padding.
    ASSERT_EQ(128u, header.size());
    EXPECT_EQ(start, header.substr(0, 10));
    EXPECT_EQ(c.dict, header.substr(10, c.dict.size()));
    // The 117 - dict length spaces and the line end fill the 118 bytes after the start.
    EXPECT_EQ(std::string(117 - c.dict.size(), ' ') + "\n", header.substr(10 + c.dict.size()));
  }
}

}  // namespace
