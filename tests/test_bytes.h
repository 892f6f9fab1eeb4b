// Bytes as the tests look at them: whole files, 4-byte records least
// significant byte first, and the bits of a float. Nothing here needs the
// platform's stand-in, so that the unit tests, the whole-process tests and
// the fuzzing harnesses all read and build their files the same way.

#ifndef ZEL_TESTS_TEST_BYTES_H
#define ZEL_TESTS_TEST_BYTES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// The whole file; empty when it cannot be read.
inline std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The last bytes of a file at least that long: for the files of
// gibibytes that the tests of the largest record numbers write.
inline std::string read_file_tail(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  in.seekg(in.tellg() - static_cast<std::streamoff>(bytes));
  std::string tail(bytes, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(bytes));
  return tail;
}

// Replaces the file's bytes, creating it where it does not exist.
inline void write_file_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of one record, least significant first.
inline std::string le32(std::uint32_t v) {
  std::string bytes(4, '\0');
  for (std::size_t k = 0; k < 4; ++k) bytes[k] = static_cast<char>((v >> (8 * k)) & 0xffu);
  return bytes;
}

// Record r (from 1) of a file's bytes, least significant byte first.
inline std::uint32_t record_at(std::string_view bytes, std::size_t r) {
  std::uint32_t value = 0;
  for (std::size_t k = 4; k-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[4 * (r - 1) + k]);
  }
  return value;
}

inline std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

#endif  // ZEL_TESTS_TEST_BYTES_H
