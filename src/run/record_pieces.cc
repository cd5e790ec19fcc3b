// SPDX-License-Identifier: MIT
#include "run/record_pieces.h"

namespace run {

// Reads a run of member records with one seek and one read, straight into a vector's storage.
// ReadNextPiece picks each piece's size and hands it to ReadPiece, and the caller's `*next`
// carries the position between calls.
static_assert(sizeof(input::MemberRecord) == input::kRecordSize,
              "a piece is read straight into its records");

namespace {

using platform::FileRole;

// The records read many to a call by --max-lapses and the forecast.
constexpr base::Step kSteps[] = {
    {kMemberPieceSeek, "positioning in {file} to read its records in pieces", FileRole::kMemberFile,
     "seek"},
    {kMemberPieceRead, "reading the records of {file} in pieces", FileRole::kMemberFile, "read"},
};

}  // namespace

std::span<const base::Step> PieceSteps() { return kSteps; }

base::Status ReadPiece(platform::File& members, int16_t first, int16_t count,
                       std::vector<input::MemberRecord>* piece) {
  // Also shrinks for a short last piece, so the vector's size is the number of records asked for;
  // its capacity stays for the next call.
  piece->resize(static_cast<size_t>(count));
  base::Status status =
      base::ErrorTest(platform::Seek(members, static_cast<uint32_t>(first) * input::kRecordSize),
                      kMemberPieceSeek, members);
  if (!status.ok()) return status;
  return base::ErrorTest(platform::ReadBytes(members, piece->data(),
                                             static_cast<uint32_t>(count) * input::kRecordSize),
                         kMemberPieceRead, members);
}

base::Status ReadNextPiece(platform::File& members, int16_t record_count, int16_t* next,
                           std::vector<input::MemberRecord>* piece) {
  // With 1200 records the pieces are 512, 512 and 176; `*next` must not be past `record_count`, or
  // the size turns negative.
  const auto size = static_cast<int16_t>(record_count - *next < kPieceRecords ? record_count - *next
                                                                              : kPieceRecords);
  base::Status status = ReadPiece(members, *next, size, piece);
  // `*next` has not moved, but `*piece` is already resized and its contents are not to be used.
  if (!status.ok()) return status;
  *next = static_cast<int16_t>(*next + size);
  return base::Ok();
}

}  // namespace run
