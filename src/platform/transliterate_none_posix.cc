// SPDX-License-Identifier: MIT
// A POSIX build made without ICU (one for another machine, whose ICU the build machine lacks):
// it holds no transliterator.
#include "platform/transliterate.h"

namespace platform {

bool CanTransliterate(std::string* why) {
  *why = "is not available in this build of lkusers, which was made without ICU";
  return false;
}

bool ComposeText(std::string_view, std::string*) { return false; }

bool SpellInAscii(std::string_view, std::string*) { return false; }

}  // namespace platform
