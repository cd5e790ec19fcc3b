#include "platform/dos_path.h"

namespace platform {

// Windows finds the names itself, so there is no memory of names to forget.
void ForgetDirectoryNames() {}

}  // namespace platform
