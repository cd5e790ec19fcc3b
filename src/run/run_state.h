// SPDX-License-Identifier: MIT
// The run-wide counters, signed 16-bit like the member file's record count. The run raises them;
// the status screen only shows them.
#pragma once

#include <cstdint>

namespace run {

struct RunState {
  int16_t record_count = 0;
  int16_t record_index = 0;
  int16_t users_to_go = 0;
  int16_t free_given = 0;
  int16_t expired_count = 0;
  int16_t warned_count = 0;        // not on the screen; for the closing log line
  uint16_t part_record_bytes = 0;  // the bytes after the last whole record, left as they are
};

}  // namespace run
