// SPDX-License-Identifier: MIT
// Member names between code page 437, as the member file holds them, and UTF-8, as a terminal or
// a script shows them. Every byte has its own character, so no name can send a control sequence
// to a terminal and every shown name can be turned back into the bytes it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace input {

// The name as UTF-8: 32 to 126 as ASCII, 128 to 255 as CP437 draws them, and the control bytes 1
// to 31 and 127 as their CP437 glyphs (1 is U+263A, 127 is U+2302). Byte 0, drawn blank, shows
// as U+2400 so that it cannot be taken for a space.
std::string NameForTerminal(std::string_view cp437);

// The CP437 bytes of a UTF-8 name: the inverse of NameForTerminal, and U+0000 to U+007F also
// taken as the byte of that value. Empty when the text is not UTF-8 or holds a character CP437
// has not; `*bad` then receives the offending character as given (an invalid sequence as its
// first byte).
std::optional<std::string> NameFromTerminal(std::string_view utf8, std::string* bad);

// The character code page 437 draws for `byte`, as NameForTerminal shows it.
char32_t CharacterOf(uint8_t byte);

// The byte whose character is `c` (U+0000 to U+007F their own bytes), or nullopt when code page
// 437 has no such character.
std::optional<uint8_t> ByteOf(char32_t c);

// Decodes the UTF-8 character at `text[*at]` and moves past it; nullopt for a sequence that is
// not UTF-8 (overlong forms and surrogates included), leaving `*at` where it was.
std::optional<char32_t> NextUtf8(std::string_view text, size_t* at);

}  // namespace input
