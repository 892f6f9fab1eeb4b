/*
 * Draws n stress states from a Mersenne Twister seeded with seed, so one seed gives one grid, and
 * turns each into a grid point through reduced_stress.
 */
#include "tests/random_states.h"

#include <random>

#include "model/stress_geometry.h"

std::vector<grid_point> random_states(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  // Trends span a full turn in radians (0 to 2π) and plunges a half turn (−π/2 to π/2).
  std::uniform_real_distribution<float> trend(0.0f, 6.2831853f), plunge(-1.5707964f, 1.5707964f),
      ratio(0.0f, 1.0f);
  std::vector<grid_point> grid;
  for (std::size_t k = 0; k < n; ++k) {
    grid.push_back(reduced_stress(trend(random), plunge(random), trend(random), plunge(random),
                                  ratio(random)));
  }
  return grid;
}
