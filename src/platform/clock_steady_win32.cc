// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/clock.h"

namespace platform {

int64_t SteadyMicroseconds() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return int64_t{f.QuadPart};
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that a counter of many ticks a second cannot overflow.
  return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

}  // namespace platform
