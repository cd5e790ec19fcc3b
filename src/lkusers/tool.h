// lkusers, the member file tool, from its arguments to its exit status: lists a member file as
// a table or as CSV, or makes a new member file from CSV. It never writes to a file it reads.
#pragma once

namespace lkusers {

// Returns the exit status (lkusers/exit_status.h).
int ToolMain(int argc, char** argv);

}  // namespace lkusers
