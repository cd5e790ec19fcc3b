// SPDX-License-Identifier: MIT
// Finishing a night that was cut short (a kill, a power cut, a reboot): the whole night is run
// again over its copy from before, in a scratch directory of the night's own, and its fields are
// given to the member file wherever the board has not changed them since; the report and the
// notices become the whole night's.
#pragma once

#include <string>
#include <string_view>

#include "nightly/night.h"

namespace nightly {

// The settings file `settings` with its output directory line (the sixth) naming `output`, every
// other byte kept: the night is run again with its notices in a directory of its own. Lines end
// with CR LF, CR or LF, as the program reads them.
std::string WithOutputDir(std::string_view settings, std::string_view output);

// True for a night of the job's whose run began and has no record that it ended (StateOf).
bool WasCutShort(const Night& night);

// Finishes `night` and records that its run ended, with a line that names it. 75 while another
// program holds the member file; 74 when the night cannot be run again or its files written.
// The whole night's events, as the run tells them (--events), are added to `*events` when given.
base::Status FinishNight(Night& night, std::string* said, std::string* events = nullptr);

// Finishes every night of `board` (its directory the working directory) that was cut short, oldest
// first, with the board's paths found as BoardPathsNow finds them, and takes the copies from after
// of each whose run ended before they were taken. A night cut short before a later night ran is
// left, with a warning line. A night that cannot be opened or finished ends it with its line: the
// job then runs nothing tonight. What it says, a line each, is added to `*said`.
base::Status FinishCutNights(const Board& board, std::string* said, std::string* events = nullptr);

}  // namespace nightly
