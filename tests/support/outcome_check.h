// SPDX-License-Identifier: MIT
// The outcome checks shared by the tests that fail, kill or feed the shipped program from outside:
// a board where every rule fires many times, what a run left in the board directory, and whether
// that is one of the states a run may leave: the records before the one in hand processed, those
// after it as read, the notices written in order with at most the last one cut short, and no
// other file made.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/board.h"

namespace testing_support {

// `records` members on 22 December 2026 under the standard settings: grants, lapses, warnings,
// exempt, already lapsed and untouched members in turn, each record's filler its own; then a
// partial record.
Bytes BusyBoard(size_t records);

// A finished run's files: the member file as processed and the other files it made. `notices`
// lists the notices in the order the run wrote them (by record, .CLR before .BBS).
struct FinishedRun {
  Bytes original;
  Bytes processed;
  std::map<std::string, Bytes> made;  // every file but the inputs
  std::vector<std::string> notices;
};

// `made` must hold the report `report` and notices named by record number.
FinishedRun TakeFinishedRun(const Bytes& original, const Bytes& processed,
                            std::map<std::string, Bytes> made, const std::string& report);

// Checks the member file `now` against `run`: its length and trailing bytes unchanged, every
// record before some record k in its processed form, every record after k as read, and record k
// as read or processed (or, when `prefix_allowed`, processed up to some byte and as read after).
// Sets `*in_hand` to k (the record count when all are processed). Returns "" or what is wrong.
std::string CheckMembers(const FinishedRun& run, const Bytes& now, bool prefix_allowed,
                         size_t* in_hand);

// Checks the files a run left besides its inputs: no file the finished run did not make; the
// report a prefix of the finished one; the notices a leading run of `run.notices`, each whole
// but the last, which may be cut short (or the last two, when a notice whose closing failed
// is followed by its twin, created empty); every notice of a changed record before `in_hand`
// present, none of a record after it. Returns "" or what is wrong.
std::string CheckMadeFiles(const FinishedRun& run, const std::map<std::string, Bytes>& made,
                           size_t in_hand, const std::string& report);

// Checks that the report `report` a killed run left lists every change the member file holds:
// a line for each record before `in_hand` that the run changed (on the boards here a changed
// record has one line: a grant or a lapse). Returns "" or what is wrong.
std::string CheckReportLists(const FinishedRun& run, const Bytes& report, size_t in_hand);

// How many times longer the randomised tests run: 1, or the number in LAPSEKEEPER_SOAK for the
// long runs of `make soak`.
int SoakFactor();

// True in the build with AddressSanitizer, whose programs run too slowly for the timing of a
// kill and whose run-time does not take another library's preloaded I/O calls.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace testing_support
