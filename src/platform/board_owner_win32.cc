// SPDX-License-Identifier: MIT
#include "platform/board_owner.h"

namespace platform {

// Finds no board to be another user's, and accordingly GiveFileTo changes nothing.
bool RootOnAnothersBoard(std::string_view, BoardOwner*) { return false; }

uint16_t GiveFileTo(const File&, const BoardOwner&) { return 0; }

}  // namespace platform
