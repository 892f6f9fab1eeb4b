// The coordinates the program searches: reads a ZEL file as the program
// reads it and writes the five coordinates of every grid point, in index
// order, as 32-bit floats, least significant byte first (20 bytes per grid
// point, nothing else). The scipy pipeline of the benchmark compares its own
// coordinates with these, or takes these when asked to.
//
// Usage: zel_coordinate_dump ZEL OUTPUT

#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "zel_points.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zel_coordinate_dump ZEL OUTPUT\n", stderr);
    return 2;
  }
  std::int32_t ngp = 0;
  grid_points points;
  if (!read_zel_points(argv[1], &ngp, &points)) return 1;
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::vector<unsigned char> out;
  out.reserve(std::size_t{20} << 16);
  for (std::size_t i = 0; i < points.size; ++i) {
    for (float c : points.data[i].x) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(c);
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(bits >> (8 * k)));
    }
    if (out.size() >= (std::size_t{20} << 16) || i + 1 == points.size) {
      if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        std::perror(argv[2]);
        return 1;
      }
      out.clear();
    }
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
