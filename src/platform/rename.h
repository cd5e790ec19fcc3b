// SPDX-License-Identifier: MIT
// Names of whole files: a file written under a temporary name takes its real name only when it is
// complete, and a temporary file that is not wanted goes. Names are DOS names, as in file.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Gives the file `from` the name `to` without ever replacing a file: a file of that name, in any
// letter case, is refused with 80 and `from` keeps its name. The file must be closed (Windows
// renames no open file). Returns 0 or the DOS error; on failure `to` does not exist unless it did
// before.
uint16_t RenameNew(std::string_view from, std::string_view to);

// Removes the file `name`; returns 0 or the DOS error.
uint16_t Remove(std::string_view name);

}  // namespace platform
