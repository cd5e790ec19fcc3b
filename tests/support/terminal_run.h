// Runs the program with a pseudo-terminal as its console, so that the live screen's writes are
// made (and can fail) as on an operator's terminal.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace testing_support {

// Runs `program` with `args` in the current directory: standard input empty, standard output
// captured, standard error a new pseudo-terminal that is the run's controlling terminal. `err`
// of the result holds what the terminal received.
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args);

}  // namespace testing_support
