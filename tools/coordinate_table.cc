// Writes the stored values that the platform's maths library decides, for a
// dense set of axes, so that two builds (two platforms, two C runtimes) can
// be compared byte for byte: for every trend from 0 to 359.9 degrees and
// every plunge from -90 to 90 degrees in steps of 0.1, converted as the
// reader converts them, the axis's unit vector (three floats), then a 32-bit
// FNV-1a hash of the five coordinates of three grid points with that axis
// as sigma 1 (phi 0, 0.5 and 1, sigma 3 perpendicular in the vertical
// plane). Everything after the vector is plain IEEE arithmetic, so a
// difference there would show the compiler, not the maths library.
//
// Usage: zel_coordinate_table OUTPUT

#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/stress_geometry.h"

namespace {

// The float nearest pi / 180, as the reader multiplies degrees by it.
constexpr float degree = std::bit_cast<float>(std::uint32_t{0x3C8EFA35});

std::uint32_t fnv(std::uint32_t hash, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) {
    hash ^= (bits >> (8 * k)) & 0xffu;
    hash *= 16777619u;
  }
  return hash;
}

void put(std::vector<unsigned char>& out, std::uint32_t bits) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(bits >> (8 * k)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zel_coordinate_table OUTPUT\n", stderr);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> out;
  for (int t = 0; t < 3600; ++t) {
    out.clear();
    for (int p = -900; p <= 900; ++p) {
      // A decimal text such as "12.3" reads as the float nearest it.
      const float trend = static_cast<float>(t / 10.0);
      const float plunge = static_cast<float>(p / 10.0);
      const vec3 axis = trend_plunge_to_vector(trend * degree, plunge * degree);
      for (float c : axis) put(out, std::bit_cast<std::uint32_t>(c));
      const float trend3 = static_cast<float>((t + 1800) / 10.0);
      const float plunge3 = static_cast<float>((900 - p) / 10.0);
      std::uint32_t hash = 2166136261u;
      for (float phi : {0.0f, 0.5f, 1.0f}) {
        const grid_point g =
            reduced_stress(trend * degree, plunge * degree, trend3 * degree, plunge3 * degree, phi);
        for (float x : g.x) hash = fnv(hash, x);
      }
      put(out, hash);
    }
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
      std::perror(argv[1]);
      return 1;
    }
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
