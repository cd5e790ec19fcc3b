// SPDX-License-Identifier: MIT
#include "support/fake_clock.h"

#include <cstddef>
#include <cstdio>

namespace testing_support {
namespace {

// Answers the platform's date and time reads from variables that a test sets. ReadTime walks
// through g_times with g_next_time, which counts the reads since the list was last set and goes on
// counting past its end. The list must never be empty, and SetFakeTimes keeps it so.
platform::DateReading g_date{2026, 12, 22};
std::vector<platform::TimeReading> g_times{{10, 0, 0, 0}};
size_t g_next_time = 0;

}  // namespace

void SetFakeDate(platform::DateReading date) { g_date = date; }

bool SetFakeDateFrom(const char* text) {
  unsigned year = 0, month = 0, day = 0;
  if (std::sscanf(text, "%u-%u-%u", &year, &month, &day) != 3) return false;
  g_date = {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day)};
  return true;
}

void SetFakeTimes(std::vector<platform::TimeReading> readings) {
  g_times = std::move(readings);
  // With an empty list, size() - 1 in ReadTime would wrap round and index far outside it.
  if (g_times.empty()) g_times.push_back({});
  g_next_time = 0;
}

}  // namespace testing_support

namespace platform {

DateReading ReadDate() { return testing_support::g_date; }

TimeReading ReadTime() {
  using testing_support::g_next_time;
  using testing_support::g_times;
  // With two readings, the third read finds index 2 past the end and takes index 1 again.
  TimeReading reading = g_times[g_next_time < g_times.size() ? g_next_time : g_times.size() - 1];
  ++g_next_time;
  return reading;
}

}  // namespace platform
