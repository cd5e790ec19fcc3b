// SPDX-License-Identifier: MIT
// The system clock: the local date and the time of day, and a clock that only goes forward for
// timing within the run. The shipped program reads the real clocks (clock_posix.cc,
// clock_steady_posix.cc); tests link clocks of their own choosing in their place.
#pragma once

#include <cstdint>

namespace platform {

struct DateReading {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
};

struct TimeReading {
  uint16_t hours = 0;
  uint16_t minutes = 0;
  uint16_t seconds = 0;
  uint16_t hundredths = 0;
};

DateReading ReadDate();
TimeReading ReadTime();

// Microseconds since some moment of the clock's own; never less than an earlier reading, and
// unmoved by changes to the date and time of day.
int64_t SteadyMicroseconds();

}  // namespace platform
