// SPDX-License-Identifier: MIT
// The one generator of seeded test data, for the tests and the benchmarks' boards alike:
// splitmix64, small, fast and the same numbers from the same seed on every machine, so that a
// failing run or a board can be made again from its seed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testing_support {

struct SeededRandom {
  uint64_t state;

  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
  char Byte() { return static_cast<char>(Next() & 0xFF); }
};

}  // namespace testing_support
