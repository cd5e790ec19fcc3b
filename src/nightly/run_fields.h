// SPDX-License-Identifier: MIT
// The fields of a member record that a run changes (security level, end date, lapse block), and
// the two ways the job puts them right field by field on a member file the board has gone on
// using: undoing a night, and finishing a night that was cut short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nightly {

enum class RunField : uint8_t { kSecurityLevel, kEndDate, kLapseBlock };

// One field's bytes to put at `offset` of the member file, with what it holds now in words.
struct FieldWrite {
  uint64_t offset = 0;
  std::string bytes;
  int32_t record = 0;  // from 1
  RunField field = RunField::kSecurityLevel;
  std::string value;      // the value put there, in words
  std::string value_now;  // the value it holds before the write, in words
};

// A field left as it is, with what it holds now.
struct KeptField {
  int32_t record = 0;  // from 1, as the notices count
  std::string name;    // the member's name as the record holds it
  RunField field = RunField::kSecurityLevel;
  std::string value;  // in words: "30", "2027-01-05", "none", "00 00 01 ..."
};

// "record 3 (Cy): its security level 50, now 10", for a field to be put back.
std::string WriteWords(const FieldWrite& write, std::string_view name);

struct FieldPlan {
  std::vector<FieldWrite> writes;
  std::vector<KeptField> kept;
};

// "security level", "end date", "lapse block".
const char* FieldWords(RunField field);

// Undoing a night on the member file as it is now (`current`), from its copies from before and
// after the night: each field the night changed that still holds the night's value is put back,
// and so is one that a power cut tore in an earlier undo's write (page by page, the night's value
// or the one from before); one that holds its value from before already is left; any other is
// kept, as the board changed it since. Records past the copy after the night, such as those added
// since, are untouched.
FieldPlan PlanUndo(std::string_view before, std::string_view after, std::string_view current);

// Finishing a night: `whole` is the member file the whole night makes of `before`. Each field that
// holds its value from before or the whole night's is given the whole night's, and so is one that
// a power cut tore: across a 4 KiB page boundary of the file, each page's part from before or
// the whole night's. Any other was changed by the board since the night, and is kept. Records
// past either are untouched.
FieldPlan PlanFinish(std::string_view before, std::string_view whole, std::string_view current);

}  // namespace nightly
