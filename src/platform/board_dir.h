// SPDX-License-Identifier: MIT
// The board directory a run works in: entering the one the operator names, and the host's name of
// a file the run reaches by its DOS name, so that a script can copy exactly the file a run
// replaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Makes the host directory `dir` the working directory. On failure returns false and sets
// `*reason` to the system's words for it ("No such file or directory").
bool EnterDirectory(const std::string& dir, std::string* reason);

// The host's path of the DOS name `name`, as the run's opens find it: relative to the working
// directory unless `name` starts at the root. A missing last part is an error (2) unless
// `creating`, when it keeps the name it was given; a missing directory gives 3.
uint16_t HostPath(std::string_view name, bool creating, std::string* host_path);

}  // namespace platform
