// SPDX-License-Identifier: MIT
// The board's files as the host names them (lapsekeeper --dry-run --paths), for the nightly job,
// which copies the member file and the report around a run, and for scripts: the paths found as
// a run finds them, without regard to letter case.
#pragma once

#include <string>

#include "base/status.h"

namespace run {

// Each a host path relative to the board directory (the working one), or from the root when the
// settings name the output directory so.
struct BoardPaths {
  std::string member_file;
  std::string settings_file;
  std::string output_dir;  // the directory of the report and the notices ("." for the board's own)
  std::string report;      // the run report a run replaces, whether it is there yet or not
};

// The board's paths as a run would find them now. Reads the settings as a preview does, only
// names the member file (it takes no lock, so it finds them while a run holds the board) and
// writes nothing. Missing or damaged input ends it as a preview ends (its stop's lines, StopLines,
// and its closing line, ReadingPassLog, are the caller's to write); a missing output directory
// with the run-time error a run meets creating its report.
base::Status FindBoardPaths(BoardPaths* paths);

// The lines FindBoardPaths' paths are printed and recorded as, LF-ended, in this order:
// member_file=, settings_file=, output_dir=, report=.
std::string BoardPathsText(const BoardPaths& paths);

// Opens the inputs as a preview does, then prints BoardPathsText on standard output, or ends as
// a preview or FindBoardPaths does.
base::Status PrintBoardPaths();

}  // namespace run
