// SPDX-License-Identifier: MIT
// What the program writes once the screen is finished: a run-time error's report on standard
// output, then the lines on standard error, each beginning with "lapsekeeper: " and ending with
// LF, so that a log or a cron mail tells what the night did, or which step failed on which file,
// without the README.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "run/run_outcome.h"

namespace run {

// How the run ended (completed, refused, stopped, a run-time error, Ctrl-Break), then, when the
// member file ends with a part-record, how many bytes were left as they are. `quiet` leaves out
// the line of a completed run, so that only what needs a look is written.
std::string OutcomeLog(const RunOutcome& outcome, bool quiet = false);

// The lines after a preview: none for a preview that went to the end but those of the spellings
// and the part-record, as after a run; otherwise first the line the run would end with, after
// "a run would end so: ".
std::string PreviewLog(const RunOutcome& outcome);

// The line for a system date outside the years a DOS date holds, for the run and the preview.
std::string WrongClockLog(const platform::DateReading& date);

// The line for a preview (or another pass named by `what`) that could not write its standard
// output, with the DOS error.
std::string PreviewOutputLog(uint16_t error, std::string_view what = "the preview");

// "Runtime error NNN at SSSS:OOOO." and CR LF, the error number in three digits and the location
// in hexadecimal: the report a run-time error shows on standard output, as DOS showed it.
std::string RuntimeErrorReport(const base::Status& status);

// `name`, a host's text (a directory, a command-line word), with every control character (C0,
// DEL and C1) shown as "?", so that no name can send a control sequence to the terminal. Where
// text is shown as UTF-8 (platform::TextShownAsUtf8) its UTF-8 characters stay as they are and a
// byte that is no part of one is "?"; elsewhere every byte from 128 to 159 is.
std::string PrintableName(std::string_view name);

// `text` in code page 437, as the settings and the member file spell names: where text is shown
// as UTF-8 its letters are shown as themselves ("NEWSÄ") and only the control bytes (0 to 31,
// 127) as "?"; elsewhere as PrintableName shows it.
std::string PrintableDosText(std::string_view text);

}  // namespace run
