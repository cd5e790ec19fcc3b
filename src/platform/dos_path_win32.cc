// SPDX-License-Identifier: MIT
#include "platform/dos_path.h"

namespace platform {

// Clears both results whatever the name, so `*used` comes back empty too.
void OtherSpellings(std::string_view, std::string* used, std::vector<std::string>* others) {
  used->clear();
  others->clear();
}

}  // namespace platform
