// SPDX-License-Identifier: MIT
#include "lkusers/name_field.h"

#include <cstdint>
#include <optional>

#include "input/cp437.h"
#include "lkusers/shown_text.h"
#include "platform/transliterate.h"

namespace lkusers {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string ByteError(uint8_t byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("the name holds the byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF] +
         ", which is not UTF-8 (save the CSV as UTF-8)";
}

// The Greek letters code page 437 holds (alpha, capital sigma, pi, ...) stand among those it
// lacks in a Greek word: spelt with the rest, "Σοφία" is "Sophia", not "Σoφiα".
bool Greek(char32_t c) { return c >= 0x370 && c <= 0x3FF; }

// `utf8` (UTF-8, composed) with each run of characters code page 437 lacks spelt in ASCII, the
// Greek letters it holds on either side of such a run taken into the run. False when the speller
// fails.
bool SpellRuns(std::string_view utf8, std::string* written) {
  struct Character {
    size_t begin, end;
    bool greek;
    bool spell;  // lacking, or a held Greek letter beside a lacking one
  };
  std::vector<Character> characters;
  for (size_t at = 0; at < utf8.size();) {
    const size_t begin = at;
    const std::optional<char32_t> c = input::NextUtf8(utf8, &at);
    if (!c) return false;  // the caller has checked it is UTF-8
    characters.push_back({begin, at, Greek(*c), !input::ByteOf(*c)});
  }
  for (size_t i = 1; i < characters.size(); ++i) {
    if (characters[i - 1].spell && characters[i].greek) characters[i].spell = true;
  }
  for (size_t i = characters.size(); i-- > 1;) {
    if (characters[i].spell && characters[i - 1].greek) characters[i - 1].spell = true;
  }
  written->clear();
  for (size_t i = 0; i < characters.size();) {
    size_t j = i;
    while (j < characters.size() && characters[j].spell == characters[i].spell) ++j;
    const std::string_view text =
        utf8.substr(characters[i].begin, characters[j - 1].end - characters[i].begin);
    if (!characters[i].spell) {
      *written += text;
    } else {
      std::string spelt;
      if (!platform::SpellInAscii(text, &spelt)) return false;
      *written += spelt;
    }
    i = j;
  }
  return true;
}

// A name refused, with nothing said of what was done to it.
NameOutcome Refused(std::string error) {
  NameOutcome outcome;
  outcome.error = std::move(error);
  return outcome;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

NameOutcome TakeName(std::string_view utf8, bool transliterate) {
  NameOutcome outcome;
  const std::string_view given = TrimBlanks(utf8);
  if (given.size() != utf8.size())
    outcome.notes.push_back("the blanks around the name were taken off");
  if (given.empty()) return Refused("the name is empty; every member needs one");
  // Whether it is UTF-8 at all is said first, as the byte the CSV was saved with.
  for (size_t at = 0; at < given.size();) {
    const size_t start = at;
    if (!input::NextUtf8(given, &at)) {
      return Refused(ByteError(static_cast<uint8_t>(given[start])));
    }
  }
  std::string bad;
  std::optional<std::string> name = input::NameFromTerminal(given, &bad);
  if (!name && transliterate) {
    std::string composed;
    std::string written;
    if (!platform::ComposeText(given, &composed) || !SpellRuns(composed, &written)) {
      return Refused("the name " + Quoted(given) + " could not be transliterated");
    }
    name = input::NameFromTerminal(written, &bad);
    if (!name) {
      return Refused("the name holds " + Quoted(bad) +
                     ", which cannot be written in code page 437 and has no spelling in it");
    }
    // Composing alone changes nothing that shows.
    if (written != composed) {
      outcome.notes.push_back(Shown(given) + " written as " + Shown(written));
    }
  }
  if (!name) {
    NameOutcome refused =
        Refused("the name holds " + Quoted(bad) + ", which cannot be written in code page 437");
    std::string why_not;
    refused.spellable = platform::CanTransliterate(&why_not) && TakeName(utf8, true).error.empty();
    return refused;
  }
  if (name->size() > kLongestName) {
    return Refused("the name has " + std::to_string(name->size()) +
                   (name->size() == 1 ? " character" : " characters") +
                   "; a record holds at most " + std::to_string(kLongestName));
  }
  outcome.cp437 = std::move(*name);
  return outcome;
}

}  // namespace lkusers
