// The system clock: the local date and the time of day. The shipped program reads the real clock
// (clock_posix.cc); tests link a clock of their own choosing in its place.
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

}  // namespace platform
