// SPDX-License-Identifier: MIT
#include <ctime>

#include "platform/clock.h"

namespace platform {

// Reads the monotonic clock, dropping part microseconds: 2 s and 1500 ns give 2000001.
int64_t SteadyMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace platform
