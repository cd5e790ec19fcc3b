// SPDX-License-Identifier: MIT
#include "input/member_record.h"

namespace input {

std::string_view Name(const MemberRecord& record) {
  // 1 + 255 bytes always lie within the record, so no length can reach past it.
  const auto* start = reinterpret_cast<const char*>(record.bytes.data());
  return std::string_view(start + 1, record.bytes[0]);
}

int16_t SecurityLevel(const MemberRecord& record) {
  const uint8_t* p = record.bytes.data() + MemberRecord::kSecurityLevelOffset;
  // The conversion to int16_t wraps: the two bytes are a two's-complement number.
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}

void SetSecurityLevel(MemberRecord& record, int16_t level) {
  uint8_t* p = record.bytes.data() + MemberRecord::kSecurityLevelOffset;
  auto bits = static_cast<uint16_t>(level);
  p[0] = static_cast<uint8_t>(bits & 0xFF);
  p[1] = static_cast<uint8_t>(bits >> 8);
}

uint32_t Expiry(const MemberRecord& record) {
  const uint8_t* p = record.bytes.data() + MemberRecord::kExpiryOffset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void SetExpiry(MemberRecord& record, uint32_t expiry) {
  uint8_t* p = record.bytes.data() + MemberRecord::kExpiryOffset;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(expiry >> (8 * i));
}

void ClearLapseBlock(MemberRecord& record) {
  for (size_t i = 0; i < MemberRecord::kLapseBlockSize; ++i) {
    record.bytes[MemberRecord::kLapseBlockOffset + i] = 0;
  }
}

}  // namespace input
