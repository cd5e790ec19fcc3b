// SPDX-License-Identifier: MIT
// The 315-byte member record of "LKUSERS.DAT", held whole as it was read: the program reads four
// of its fields, may change three, and carries every other byte through unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace input {

constexpr uint32_t kRecordSize = 315;

struct MemberRecord {
  static constexpr size_t kSecurityLevelOffset = 114;
  static constexpr size_t kLapseBlockOffset = 116;
  static constexpr size_t kLapseBlockSize = 8;
  static constexpr size_t kExpiryOffset = 152;

  std::array<uint8_t, kRecordSize> bytes{};
};

// The name: its length byte used whole (0 to 255), so a long length takes its characters from
// the fields after the name area.
std::string_view Name(const MemberRecord& record);

int16_t SecurityLevel(const MemberRecord& record);
void SetSecurityLevel(MemberRecord& record, int16_t level);

// The DOS packed date-time of the subscription's end, time word in the low half; 0 means none.
uint32_t Expiry(const MemberRecord& record);
void SetExpiry(MemberRecord& record, uint32_t expiry);

void ClearLapseBlock(MemberRecord& record);

}  // namespace input
