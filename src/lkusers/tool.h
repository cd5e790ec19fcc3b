// SPDX-License-Identifier: MIT
// lkusers, the member file tool, from its arguments to its exit status: lists a member file as a
// table or as CSV, all of it or the members a filter selects; makes a new member file from CSV;
// changes one member's level, end date or lapse block in place.
#pragma once

#include <string>
#include <vector>

namespace lkusers {

// `args` are the words after the program's name, as UTF-8 (platform/arguments.h). Returns the
// exit status (lkusers/exit_status.h).
int ToolMain(const std::vector<std::string>& args);

// ToolMain of the program's own command line.
int ToolMain(int argc, char** argv);

}  // namespace lkusers
