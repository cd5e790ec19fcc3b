// SPDX-License-Identifier: MIT
// A member's name as an operator gives one (a CSV field, an argument) turned into the bytes a
// record holds, with the same checks wherever it comes from: blanks around it taken off, UTF-8 in
// code page 437, at most kLongestName characters, and, when asked, the characters code page 437
// lacks written as their nearest spelling in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/member_record.h"

namespace lkusers {

// The longest name a record holds: the name area ends where the security level starts.
constexpr size_t kLongestName = input::MemberRecord::kSecurityLevelOffset - 1;

// `text` without the spaces and tabs at its start and end.
std::string_view TrimBlanks(std::string_view text);

struct NameOutcome {
  std::string cp437;               // the name as the record holds it, when taken
  std::vector<std::string> notes;  // what was done to it, one line each, safe for a terminal
  std::string error;               // empty, or why it cannot be taken
  // Refused, without transliterating, for a character code page 437 lacks, in a name that this
  // build would take transliterated: worth telling the operator of --transliterate.
  bool spellable = false;
};

// The record's bytes for the name `utf8`. With `transliterate` (CanTransliterate must hold) each
// run of characters code page 437 lacks, with any Greek letters beside it that it holds, is
// written as platform::SpellInAscii spells it, after composing the text (NFC); letters it holds,
// such as é, ü or ñ, stay as they are. A name with a character no spelling reaches is refused.
NameOutcome TakeName(std::string_view utf8, bool transliterate);

}  // namespace lkusers
