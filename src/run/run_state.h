// The run-wide counters. Signed 16-bit, so a member file holds at most 32,767 records; the
// three counters change only in the screen's counter updates.
#pragma once

#include <cstdint>

namespace run {

constexpr int16_t kMaxRecords = 32767;

struct RunState {
  int16_t record_count = 0;
  int16_t record_index = 0;
  int16_t users_to_go = 0;
  int16_t free_given = 0;
  int16_t expired_count = 0;
};

}  // namespace run
