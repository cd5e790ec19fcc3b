// SPDX-License-Identifier: MIT
// The members who hold a name already, in any letter case, as members are matched everywhere
// (FoldName): a second member of the name could not be told apart from the first by --set NAME,
// so --add and --rename refuse one; and what those two say of the name they were given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lkusers/member_target.h"
#include "platform/file.h"

namespace lkusers {

struct FileScan {
  std::vector<Found> holders;  // the records whose FoldName of the name is the one looked for
  uint64_t records = 0;        // whole records
  uint32_t part_record_bytes = 0;
};

// Reads the open `file` from its start to its end. Returns 0 or the DOS error.
uint16_t FindNameHolders(platform::File& file, const std::string& folded_name, FileScan* scan);

// The holders as MemberLabel names them: "record 3 ("SPACEY SAM") and record 9 ("Spacey sam")".
std::string HoldersText(const std::vector<Found>& holders);

// Says `error`, what is wrong with a name given as an argument, and with `spellable`
// (NameOutcome) that --transliterate would write it. Returns the exit status.
int RefuseName(const std::string& error, bool spellable);

// Says each of `notes`, what was done to a name given as an argument.
void TellNotes(const std::vector<std::string>& notes);

// Says that `holders` hold the name `cp437` already, so that `doing` ("nothing was added") is all
// that was done. Returns the exit status.
int RefuseHeldName(const std::string& shown_file, const std::string& cp437,
                   const std::vector<Found>& holders, const char* doing);

}  // namespace lkusers
