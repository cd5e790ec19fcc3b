// SPDX-License-Identifier: MIT
// The Windows build is made without ICU: it holds no transliterator.
#include "platform/transliterate.h"

namespace platform {

bool CanTransliterate(std::string* why) {
  *why = "is not available in the Windows build, which has no ICU";
  return false;
}

bool ComposeText(std::string_view, std::string*) { return false; }

bool SpellInAscii(std::string_view, std::string*) { return false; }

}  // namespace platform
