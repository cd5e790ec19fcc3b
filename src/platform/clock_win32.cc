// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/clock.h"

namespace platform {

// Windows keeps the local date and time in the fields DOS has; without asking for them, a process
// sees no leap seconds.
DateReading ReadDate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return DateReading{now.wYear, now.wMonth, now.wDay};
}

TimeReading ReadTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return TimeReading{now.wHour, now.wMinute, now.wSecond,
                     static_cast<uint16_t>(now.wMilliseconds / 10)};
}

}  // namespace platform
