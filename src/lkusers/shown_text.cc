// SPDX-License-Identifier: MIT
#include "lkusers/shown_text.h"

#include <optional>

#include "input/cp437.h"

namespace lkusers {

// Decodes the text one character at a time and puts "?" for what must not reach a terminal. Quoted
// adds the quotes around that result and leaves quotes inside it unescaped.
std::string Shown(std::string_view text) {
  std::string shown;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    const std::optional<char32_t> c = input::NextUtf8(text, &at);
    if (!c) {
      shown += '?';
      ++at;
    } else if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) {
      shown += '?';
    } else {
      // Copying the source bytes avoids encoding the character again.
      shown.append(text.substr(start, at - start));
    }
  }
  return shown;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += Shown(text);
  quoted += '"';
  return quoted;
}

}  // namespace lkusers
