// SPDX-License-Identifier: MIT
// For the fuzz targets that work on files: a scratch directory of their own, made the working
// directory at start and removed at exit.
#pragma once

namespace fuzzing {

// Makes and enters the directory: in memory (/dev/shm) where there is one, since the targets
// write a file per input, else in /tmp. Aborts when neither can be made.
void EnterOwnDirectory();

}  // namespace fuzzing
