// SPDX-License-Identifier: MIT
#include "lkusers/member_match.h"

#include <array>
#include <cstdint>

namespace lkusers {
namespace {

// The small letters of code page 437 that have a capital there, beside it.
struct LetterPair {
  uint8_t small;
  uint8_t capital;
};
constexpr LetterPair kAccentedPairs[] = {
    {0x87, 0x80},  // c cedilla
    {0x81, 0x9A},  // u umlaut
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a umlaut
    {0x86, 0x8F},  // a ring
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o umlaut
    {0xA4, 0xA5},  // n tilde
};

constexpr std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> fold{};
  for (size_t i = 0; i < fold.size(); ++i) fold[i] = static_cast<uint8_t>(i);
  for (size_t c = 'a'; c <= 'z'; ++c) fold[c] = static_cast<uint8_t>(c - 'a' + 'A');
  for (const LetterPair& pair : kAccentedPairs) fold[pair.small] = pair.capital;
  return fold;
}

constexpr std::array<uint8_t, 256> kFold = MakeFold();

}  // namespace

std::string FoldName(std::string_view cp437) {
  std::string folded(cp437);
  for (char& c : folded) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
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
