// SPDX-License-Identifier: MIT
// The floor's plan: the file work one run of the program did on a board, as plan_floor found it
// and the floor repeats it. Stored as little-endian 32-bit header and footer sizes and record
// count, then three 16-bit sizes per record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

struct RecordWork {
  uint16_t report_bytes = 0;  // what the record's events add to the run report
  uint16_t clr_bytes = 0;     // the sizes of its two notices, 0 for none
  uint16_t bbs_bytes = 0;
};

struct Plan {
  uint32_t header_bytes = 0;
  uint32_t footer_bytes = 0;
  std::vector<RecordWork> records;
};

inline std::string Encode(const Plan& plan) {
  std::string bytes;
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(plan.header_bytes, 4);
  put(plan.footer_bytes, 4);
  put(static_cast<uint32_t>(plan.records.size()), 4);
  for (const RecordWork& work : plan.records) {
    put(work.report_bytes, 2);
    put(work.clr_bytes, 2);
    put(work.bbs_bytes, 2);
  }
  return bytes;
}

// False when `bytes` is not a whole plan.
inline bool Decode(const std::string& bytes, Plan* plan) {
  size_t at = 0;
  auto get = [&bytes, &at](int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at++])) << (8 * i);
    }
    return value;
  };
  if (bytes.size() < 12) return false;
  plan->header_bytes = get(4);
  plan->footer_bytes = get(4);
  const uint32_t count = get(4);
  if (bytes.size() != 12 + size_t{count} * 6) return false;
  plan->records.resize(count);
  for (RecordWork& work : plan->records) {
    work.report_bytes = static_cast<uint16_t>(get(2));
    work.clr_bytes = static_cast<uint16_t>(get(2));
    work.bbs_bytes = static_cast<uint16_t>(get(2));
  }
  return true;
}

}  // namespace bench
