#include "platform/dos_path.h"

namespace platform {

// Windows finds the names itself, so there is no memory of names to forget.
void ForgetDirectoryNames() {}

void OtherSpellings(std::string_view, std::string* used, std::vector<std::string>* others) {
  used->clear();
  others->clear();
}

}  // namespace platform
