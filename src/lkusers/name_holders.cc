// SPDX-License-Identifier: MIT
#include "lkusers/name_holders.h"

#include "input/cp437.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_match.h"
#include "lkusers/messages.h"
#include "lkusers/record_reader.h"
#include "lkusers/shown_text.h"

namespace lkusers {

// Reads a member file through once, gathering the records whose folded name matches, and words
// what is said about a name given as an argument. RefuseHeldName expects at least one holder and
// names them through HoldersText. Both refusals return the failure status, so a caller can return
// their result directly.
uint16_t FindNameHolders(platform::File& file, const std::string& folded_name, FileScan* scan) {
  *scan = FileScan{};
  // Starts at byte 0 wherever the file stood, or the record numbers would be wrong.
  if (uint16_t err = platform::Seek(file, 0); err != 0) return err;
  RecordReader reader(file);
  Found candidate;
  for (;;) {
    bool got = false;
    if (uint16_t err = NextRecord(reader, &candidate.record, &got); err != 0) return err;
    if (!got) break;
    candidate.number = reader.records;
    if (FoldName(input::Name(candidate.record)) == folded_name) scan->holders.push_back(candidate);
  }
  // Valid only here, after NextRecord has found the end; an early error return leaves both at 0.
  scan->records = reader.records;
  scan->part_record_bytes = PartRecordBytes(reader);
  return 0;
}

std::string HoldersText(const std::vector<Found>& holders) {
  std::string text;
  for (size_t i = 0; i < holders.size(); ++i) {
    // Three holders come out as "A, B and C", two as "A and B".
    if (i > 0) text += i + 1 == holders.size() ? " and " : ", ";
    text += MemberLabel(holders[i]);
  }
  return text;
}

int RefuseName(const std::string& error, bool spellable) {
  Complain(error);
  if (spellable) Complain("--transliterate writes it as its nearest spelling in code page 437");
  return kExitFailure;
}

void TellNotes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) Complain(note);
}

int RefuseHeldName(const std::string& shown_file, const std::string& cp437,
                   const std::vector<Found>& holders, const char* doing) {
  Complain(shown_file + ": " + HoldersText(holders) + (holders.size() == 1 ? " holds" : " hold") +
           " the name " + Quoted(input::NameForTerminal(cp437)) +
           " already, letter case aside: --set NAME could not tell the two apart; " + doing);
  return kExitFailure;
}

}  // namespace lkusers
