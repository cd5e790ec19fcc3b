// SPDX-License-Identifier: MIT
#include <ctime>

#include "platform/clock.h"

namespace platform {
namespace {

// Reads the real-time clock and splits it into local date and time fields. ReadDate and ReadTime
// each take a fresh reading through ReadLocalNow, which keeps the nanoseconds separately because
// std::tm holds nothing finer than a second.
struct LocalNow {
  std::tm fields{};
  long nanoseconds = 0;
};

LocalNow ReadLocalNow() {
  LocalNow now;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &now.fields);
  now.nanoseconds = ts.tv_nsec;
  return now;
}

}  // namespace

DateReading ReadDate() {
  LocalNow now = ReadLocalNow();
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  return DateReading{static_cast<uint16_t>(now.fields.tm_year + 1900),
                     static_cast<uint16_t>(now.fields.tm_mon + 1),
                     static_cast<uint16_t>(now.fields.tm_mday)};
}

TimeReading ReadTime() {
  LocalNow now = ReadLocalNow();
  return TimeReading{static_cast<uint16_t>(now.fields.tm_hour),
                     static_cast<uint16_t>(now.fields.tm_min),
                     // A leap second reads as 59, as DOS has none.
                     static_cast<uint16_t>(now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec),
                     static_cast<uint16_t>(now.nanoseconds / 10000000)};
}

}  // namespace platform
