// SPDX-License-Identifier: MIT
// The board's files as the host names them (lapsekeeper --dry-run --paths), for scripts such as
// the nightly wrapper that copy the member file and the report around a run: one "key=value"
// line each, the paths found as a run finds them, without regard to letter case.
#pragma once

#include "base/status.h"

namespace run {

// Prints, on standard output, LF-ended:
//   member_file=PATH    the member file
//   settings_file=PATH  the settings file
//   output_dir=PATH     the directory of the report and the notices ("." for the board's own)
//   report=PATH         the run report a run replaces, whether it is there yet or not
// each a host path relative to the board directory, or from the root when the settings name the
// output directory so. Reads the settings as a preview does and writes nothing. Missing or
// damaged input ends it as a preview ends; a missing output directory with the run-time error a
// run meets creating its report.
base::Status PrintBoardPaths();

}  // namespace run
