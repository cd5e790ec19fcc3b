// SPDX-License-Identifier: MIT
#include "lkusers/member_match.h"

#include <array>
#include <cstdint>

#include "input/cp437.h"

namespace lkusers {
namespace {

// The simple case pairs of Unicode among the letters code page 437 has, in either case: ASCII,
// Latin-1 (but the sharp s, whose capital is two letters), Greek and the f with hook. Enough to
// compare names, not a general case mapping.
char32_t Capital(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c == 0xFF) return 0x178;
  if (c == 0x192) return 0x191;
  return c;
}

char32_t Small(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c == 0x191) return 0x192;
  return c;
}

// Each byte's capital where code page 437 has it, else the byte.
std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> fold{};
  for (size_t byte = 0; byte < fold.size(); ++byte) {
    const auto self = static_cast<uint8_t>(byte);
    fold[byte] = input::ByteOf(Capital(input::CharacterOf(self))).value_or(self);
  }
  return fold;
}

const std::array<uint8_t, 256>& Fold() {
  static const std::array<uint8_t, 256> fold = MakeFold();
  return fold;
}

}  // namespace

std::string FoldName(std::string_view cp437) {
  const std::array<uint8_t, 256>& fold = Fold();
  std::string folded(cp437);
  for (char& c : folded) c = static_cast<char>(fold[static_cast<uint8_t>(c)]);
  return folded;
}

std::optional<std::string> FoldTerminalName(std::string_view utf8, std::string* bad) {
  std::string folded;
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t start = at;
    std::optional<char32_t> c = input::NextUtf8(utf8, &at);
    if (!c) {
      *bad = std::string(utf8.substr(start, 1));
      return std::nullopt;
    }
    // The capital where code page 437 has it; else the letter itself; else its small letter.
    std::optional<uint8_t> byte = input::ByteOf(Capital(*c));
    if (!byte) byte = input::ByteOf(*c);
    if (!byte) byte = input::ByteOf(Small(*c));
    if (!byte) {
      *bad = std::string(utf8.substr(start, at - start));
      return std::nullopt;
    }
    folded += static_cast<char>(*byte);
  }
  return folded;
}

bool FiltersAnything(const MemberFilter& filter) {
  return filter.expiring_within || filter.level || filter.folded_name_part;
}

bool Selects(const MemberFilter& filter, const ListedMember& member) {
  if (filter.expiring_within &&
      (member.expiry == 0 || member.days_left > *filter.expiring_within)) {
    return false;
  }
  if (filter.level && member.level != *filter.level) return false;
  if (filter.folded_name_part &&
      FoldName(member.name).find(*filter.folded_name_part) == std::string::npos) {
    return false;
  }
  return true;
}

}  // namespace lkusers
