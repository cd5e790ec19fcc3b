// SPDX-License-Identifier: MIT
// Text from a file or an argument, made safe to print on a terminal: what lkusers quotes back in
// its messages can never move the cursor, ring the bell or start a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace lkusers {

// `text` with every control character (bytes 0 to 31 and 127, and U+0080 to U+009F) and every
// byte that is not part of a UTF-8 character shown as "?"; the rest as it stands.
std::string Shown(std::string_view text);

// `text` in quotes, Shown.
std::string Quoted(std::string_view text);

}  // namespace lkusers
