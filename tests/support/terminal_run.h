// SPDX-License-Identifier: MIT
// Runs the program with a pseudo-terminal as its console, so that the live screen's writes are
// made (and can fail) as on an operator's terminal.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace testing_support {

// A variable of the run's environment: set to `value`, or unset when `value` is null.
struct EnvironmentChange {
  const char* name;
  const char* value;
};

// Gives this process the environment of an operator's terminal: TERM names one that can place
// the cursor, and NO_COLOR is unset; then makes `changes`. For a child about to start a program.
void UseTerminalEnvironment(const std::vector<EnvironmentChange>& changes = {});

// Runs `program` with `args` in the current directory: standard input empty, standard output
// captured, standard error a new pseudo-terminal that is the run's controlling terminal, the
// environment a terminal's with `changes` made. `err` of the result holds what the terminal
// received.
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<EnvironmentChange>& changes = {});

// A run on a pseudo-terminal as RunOnTerminal makes it, started and left going, so that a test can
// act on it: type at the terminal, send it a signal.
struct TerminalRun {
  int pid = -1;
  int master = -1;  // the terminal's other side: what the run draws, what is typed at it
  int out = -1;     // the read end of the run's standard output
  // The terminal's modes as `stty -g` shows them, before the run started.
  std::string modes_before;
};
TerminalRun StartOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<EnvironmentChange>& changes = {});

// Reads the run's terminal and standard output to their ends, waits for it and closes both.
ProcessResult FinishOnTerminal(TerminalRun& run);

// The modes of `run`'s terminal now, as `stty -g` shows them; the run may have ended.
std::string TerminalModes(const TerminalRun& run);

}  // namespace testing_support
