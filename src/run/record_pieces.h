// SPDX-License-Identifier: MIT
// The member file read in large pieces, many records to a call, for the passes that only look at
// the records: the count of lapses before a guarded run and the forecast. The run's own visits
// still read one record at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "base/steps.h"
#include "input/member_file.h"
#include "input/member_record.h"
#include "platform/file.h"

namespace run {

// Where reading in pieces fails: steps of the member file's own unit, after those of its
// record-by-record access (input/member_file.h).
constexpr base::Where kMemberPieceSeek = base::At(input::kMemberUnit, 0x0008);
constexpr base::Where kMemberPieceRead = base::At(input::kMemberUnit, 0x0009);

// What the steps above do, one row each.
std::span<const base::Step> PieceSteps();

// The records of one call: about 160 KB.
constexpr int16_t kPieceRecords = 512;

// Reads the `count` records from record `first` (counted from 0) into `*piece`, with one
// positioning and one read. Fails with the location of the positioning or of the read; 100 when
// the file has become shorter.
base::Status ReadPiece(platform::File& members, int16_t first, int16_t count,
                       std::vector<input::MemberRecord>* piece);

// Reads the next piece of the first `record_count` records, from record `*next` on, at most
// kPieceRecords of them, and advances `*next` past it.
base::Status ReadNextPiece(platform::File& members, int16_t record_count, int16_t* next,
                           std::vector<input::MemberRecord>* piece);

}  // namespace run
