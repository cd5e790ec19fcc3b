// SPDX-License-Identifier: MIT
// Text in scripts and letters that code page 437 lacks, spelt in Latin letters and then in ASCII
// ("Яна" as "Yana", "Ž" as "Z"), by a library made for it: ICU's transliterators where the build
// has ICU (transliterate_icu.cc); none in the Windows build (transliterate_win32.cc) nor in a
// build for another machine made without ICU (transliterate_none_posix.cc).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether this build can transliterate; when it cannot, `*why` says so in words that follow
// "--transliterate" ("is not available in the Windows build").
bool CanTransliterate(std::string* why);

// `utf8`, which must be UTF-8, in Unicode's composed form (NFC): a letter given as a base letter
// and a combining accent becomes the one character, as code page 437 may hold it. False when the
// build cannot transliterate or the text cannot be read.
bool ComposeText(std::string_view utf8, std::string* composed);

// `utf8`, which must be UTF-8, spelt in Latin letters (Russian and the other Cyrillic languages as
// the BGN/PCGN romanisation has them, every other script as ICU's Any-Latin) and then in ASCII
// where the Latin has accents or letters of its own; a character with no such spelling (a symbol,
// an emoji) stays as it is. False when the build cannot transliterate.
bool SpellInAscii(std::string_view utf8, std::string* spelt);

}  // namespace platform
