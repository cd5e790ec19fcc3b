// SPDX-License-Identifier: MIT
// The member file as the job changes it in place, field by field, and a file of the output
// directory put back from a copy: the steps undoing and finishing a night share.
#pragma once

#include <string>
#include <string_view>

#include "nightly/night.h"
#include "nightly/run_fields.h"

namespace nightly {

// The directory that holds the member file locked as a run locks it (flock, through the job's
// Files), held in `*board`, so that no run or member file tool is at work on the board, also one
// whose member file was replaced by a rename. 75 while another program holds it, with `doing` in
// the line ("nothing was run").
base::Status LockBoard(const Night& night, const std::string& doing, platform::job::Handle* board);

// The member file open for writing and locked as a run locks it: the directory that holds it in
// `*board`, then the file itself, so that a run is kept out also when the member file was
// replaced by a rename. 75 while another program holds either, with `doing` in the line
// ("nothing was put back").
base::Status LockMemberFile(const Night& night, const std::string& doing,
                            platform::job::Handle* board, platform::job::Handle* file);

// Writes the plan's fields at their places and syncs the member file.
int WriteFields(const platform::job::Handle& file, const FieldPlan& plan);

// "record 3 (Ann Lee): its end date is 2027-01-05 now", for a field left as it is; the name in
// UTF-8, its code page 437 letters as themselves.
std::string KeptWords(const KeptField& kept);

// Gives `name` in `dir` the bytes `bytes` with the permission bits the file there has, or
// `mode` when there is none.
int PutFile(const platform::job::Handle& dir, const std::string& name, std::string_view bytes,
            uint32_t mode);

// Removes from `dir` the temporaries of the job's put-backs (IsTemporaryName) that a cut left
// before their renames: regular files alone, never through a link. Errno on failure.
int ClearTemporaries(const platform::job::Handle& dir);

// A file's name, as the system holds it, made printable: control bytes as ?. A member's name is
// shown as the member tool shows it, input::NameForTerminal.
std::string Shown(std::string_view name);

}  // namespace nightly
