// Runs the program with a pseudo-terminal as its console, so that the live screen's writes are
// made (and can fail) as on an operator's terminal.
#pragma once

#include <string>
#include <vector>

#include "support/board.h"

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

}  // namespace testing_support
