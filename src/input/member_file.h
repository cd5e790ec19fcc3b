// SPDX-License-Identifier: MIT
// Access to the member file "LKUSERS.DAT": opened for reading and writing, never created,
// truncated or resized; one record in memory at a time, each read and written back in place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/steps.h"
#include "input/member_record.h"
#include "platform/board_lock.h"
#include "platform/file.h"

namespace input {

constexpr char kMemberFileName[] = "LKUSERS.DAT";

// The most records a member file may hold: the run counts them in signed 16 bits.
constexpr int16_t kMaxRecords = 32767;

// Where the member file's steps fail. The passes that read it in pieces take the next two steps
// of its unit (run/record_pieces.h).
constexpr uint16_t kMemberUnit = 0x0003;
constexpr base::Where kMemberCount = base::At(kMemberUnit, 0x0001);
constexpr base::Where kMemberTooMany = base::At(kMemberUnit, 0x0002);
constexpr base::Where kMemberReadSeek = base::At(kMemberUnit, 0x0003);
constexpr base::Where kMemberRead = base::At(kMemberUnit, 0x0004);
constexpr base::Where kMemberWriteTell = base::At(kMemberUnit, 0x0005);
constexpr base::Where kMemberWriteSeek = base::At(kMemberUnit, 0x0006);
constexpr base::Where kMemberWrite = base::At(kMemberUnit, 0x0007);

// What the steps above do, one row each.
std::span<const base::Step> MemberFileSteps();

// Why an open of the member file failed, when it was for its lock.
struct InUse {
  bool held = false;       // another process holds the member file's or the board's lock
  int64_t holder_pid = 0;  // that process, where the system tells; 0 otherwise
};

// Opens the member file with `access` and locks it without waiting, with a lock of kind `lock`,
// for as long as it is open: a run opens it for reading and writing with an exclusive lock, a
// preview opens it so too, to be refused what the run would be, but with a shared lock, as a
// pass that only reads takes one, so that no two runs, and no run and a member file change, work
// on it at once, while readers share it. An exclusive lock needs kReadWrite. The board directory,
// the one that holds it, is locked alike in `*board`, to be held as long as the file: a member
// file replaced by a rename under a run (its lock then on the old file) keeps a second run out
// all the same. Returns 0 or the DOS error of the open (5 for anything but a regular file,
// reached through a link or not); 5, with `*in_use` set when asked for, when another process
// holds either lock. On failure the file is closed and `*board` holds nothing.
uint16_t OpenMemberFile(platform::Disk& disk, platform::File* file, platform::BoardLock* board,
                        platform::Access access = platform::Access::kReadWrite,
                        platform::Lock lock = platform::Lock::kExclusive, InUse* in_use = nullptr);

// Ok when the name LKUSERS.DAT in the board directory `board` locks, found as an open finds it,
// still leads to `file`, the member file a run has open; otherwise (it was renamed over, moved
// or removed during the run, so that what the run wrote is not in the member file) a Status of
// Ending::kMemberFileReplaced, its error the DOS error of asking when that failed.
base::Status CheckMemberFileStill(const platform::BoardLock& board, const platform::File& file);

// The number of whole records; a part-record at the end is not counted, and its length goes to
// `*part_record_bytes` when asked for. Fails with 201 when the file holds more records than the
// run's counters can (32,767). A file that is text (a CSV copied over the member file) is refused,
// Ending::kRefused with the cause saying so, before anything is written: one that begins with a
// member CSV's header (BeginsWithCsvHeader), or one that is text from its first byte to its last
// (LooksLikeText, asked a record at a time). To see it, the first record (or the part-record) is
// read, at the locations of reading record 1, and the next records only while all read so far are
// text; the file's position is left after the last read.
base::Status CountRecords(platform::File& file, int16_t* count,
                          uint16_t* part_record_bytes = nullptr);

// What the reading of a file in pieces has found so far, as to whether it is text.
struct TextScan {
  bool line_end = false;  // a CR or LF was met
  std::string cut;        // the start of a UTF-8 character the last piece cut short
};

// Reads `piece`, the bytes of a file that follow those `scan` has read: false at the first byte
// text never has, a byte below 32 other than a tab or a line end, DEL, or a byte of no UTF-8
// character. A character cut short at the piece's end waits in `scan` for the next piece.
bool ContinueText(TextScan* scan, std::string_view piece);

// Whether `bytes`, the whole of a text or its first bytes, is text rather than records: it holds
// a line end, and every byte is a printable ASCII character, a tab, a line end or part of a UTF-8
// character (one cut at the end included). A record has binary fields: its level and end date
// mostly hold bytes below 32 (a level below 256 has a zero byte), so that a member file is seldom
// text even in its first record, and never in all of them.
bool LooksLikeText(std::string_view bytes);

// The UTF-8 byte-order mark that may open a CSV.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Whether `head`, the first bytes of a file, begins as a member CSV does, after a byte-order mark
// or none: with the header of lkusers --csv ("record,name,...") or of a CSV to import
// ("name,level,..."). A member record that began so would have a name of 114 or 110 characters
// (its length byte), running over its level.
bool BeginsWithCsvHeader(std::string_view head);

// One positioning and one read of the record at `index`.
base::Status ReadRecord(platform::File& file, int16_t index, MemberRecord* record);

// Writes `record` back where the last read took it from: the position query is answered by the
// file itself, so one positioning and one write reach the system.
base::Status WriteBack(platform::File& file, const MemberRecord& record);

// The read and the write back above as every record makes them: true when the step went well
// with nothing pending, else `failed` holds its Status; a record that goes well makes none.
bool ReadRecord(platform::File& file, int16_t index, MemberRecord* record, base::Status* failed);
bool WriteBack(platform::File& file, const MemberRecord& record, base::Status* failed);

}  // namespace input
