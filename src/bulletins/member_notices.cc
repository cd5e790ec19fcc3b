// SPDX-License-Identifier: MIT
#include "bulletins/member_notices.h"

#include <string>

#include "bulletins/ansi.h"
#include "bulletins/run_report.h"
#include "platform/file.h"

namespace bulletins {
namespace {

// The .CLR box is 51 blocks wide with no indent; the .BBS box 52 double-line characters.
constexpr size_t kClrBoxWidth = 50;
constexpr size_t kBbsBoxWidth = 50;

// Both files of a notice, each whole, its lines ended with CR LF. From the member's lines on, the
// .BBS text is the .CLR text without its colour sequences; building both at once keeps them so.
struct Notice {
  std::string clr;
  std::string bbs;
};

// One kind of notice: what its files are to the run and where their creation fails.
struct NoticeKind {
  platform::FileRole role;
  base::Where clr_create;
  base::Where bbs_create;
};

constexpr NoticeKind kExpired{platform::FileRole::kExpiredNotice, kExpiredClrCreate,
                              kExpiredBbsCreate};
constexpr NoticeKind kWarning{platform::FileRole::kWarningNotice, kWarningClrCreate,
                              kWarningBbsCreate};

using platform::FileRole;

constexpr base::Step kSteps[] = {
    {kExpiredClrCreate, "creating {file}", FileRole::kExpiredNotice, "create", 0, "N.CLR"},
    // The .BBS file is created after the .CLR file is closed: the first error test after it.
    {kExpiredBbsCreate, "creating {file}", FileRole::kExpiredNotice, "create",
     base::RoleBit(FileRole::kExpiredNotice), "N.BBS"},
    {kWarningClrCreate, "creating {file}", FileRole::kWarningNotice, "create", 0, "N.CLR"},
    {kWarningBbsCreate, "creating {file}", FileRole::kWarningNotice, "create",
     base::RoleBit(FileRole::kWarningNotice), "N.BBS"},
};

void EndLine(Notice& notice) {
  notice.clr += kLineEnd;
  notice.bbs += kLineEnd;
}

void Colour(Notice& notice, int attribute, int16_t colour) {
  notice.clr += SgrColour(attribute, colour);
}

void Text(Notice& notice, std::string_view text) {
  notice.clr += text;
  notice.bbs += text;
}

void BoxLine(Notice& notice, std::string_view clr, std::string_view bbs) {
  notice.clr += clr;
  notice.clr += kLineEnd;
  notice.bbs += bbs;
  notice.bbs += kLineEnd;
}

std::string BbsEdge(char left, char right) {
  std::string edge(1, left);
  edge.append(kBbsBoxWidth, '\xCD');
  edge += right;
  return edge;
}

std::string BbsRow(std::string_view inside) {
  std::string row(1, '\xBA');
  row += inside;
  row += '\xBA';
  return row;
}

// Lines 1 to 7: an empty line, the box, and the empty line 7, which the member's lines end. The
// kinds differ only in where the .CLR title stands.
Notice BoxedHead(size_t title_spaces_before, size_t title_spaces_after) {
  Notice head;
  const std::string clr_filler = BlockFillerRow(0, kClrBoxWidth);
  const std::string bbs_blank = BbsRow(std::string(kBbsBoxWidth, ' '));
  EndLine(head);
  BoxLine(head, BlockTopEdge(0, kClrBoxWidth), BbsEdge('\xC9', '\xBB'));
  BoxLine(head, clr_filler, bbs_blank);
  BoxLine(head, BlockTitleRow(0, title_spaces_before, title_spaces_after),
          BbsRow(std::string(14, ' ') + std::string(kTitle) + std::string(13, ' ')));
  BoxLine(head, clr_filler, bbs_blank);
  BoxLine(head, BlockBottomEdge(0, kClrBoxWidth), BbsEdge('\xC8', '\xBC'));
  return head;
}

// The head of each kind of notice, built for every notice: make bench shows no gain in building
// it once (the storm board of 3,277 records ran at 1.00 of the floor so, against 1.04 with one
// head kept for the run).
Notice ExpiredHead() { return BoxedHead(11, 13); }

Notice WarningHead() { return BoxedHead(12, 12); }

// A notice that starts with `head`, with room for its member's lines without growing again.
Notice StartNotice(const Notice& head) {
  constexpr size_t kMemberLinesRoom = 512;
  Notice notice;
  notice.clr.reserve(head.clr.size() + kMemberLinesRoom);
  notice.clr = head.clr;
  notice.bbs.reserve(head.bbs.size() + kMemberLinesRoom);
  notice.bbs = head.bbs;
  return notice;
}

// The operator's message, two empty lines and the closing DLE line. No reset follows: the
// message's colour stays in force to the end.
void MessageAndClosing(Notice& notice, std::string_view message,
                       const input::RunSettings& settings) {
  EndLine(notice);
  Colour(notice, 1, settings.message_colour);
  Text(notice, message);
  EndLine(notice);
  EndLine(notice);
  EndLine(notice);
  Text(notice, "\x10");
  EndLine(notice);
}

// A notice is far smaller than the text buffer: the whole file is held there and goes to the disk
// in the one write that closing it makes, so only its creation and its closing can fail.
base::Status WriteNoticeFile(platform::Disk& disk, const std::string& name, std::string_view text,
                             platform::FileRole role, base::Where create) {
  platform::File file(role);
  base::Status s = base::ErrorTest(platform::CreateText(disk, name, &file), create, file);
  if (!s.ok()) return s;
  // Held whole in the buffer, the text makes no write before the closing.
  s = base::ErrorTest(platform::Append(file, text), create, file);
  if (!s.ok()) return s;
  // Not tested here: a failure stays pending and the next error test reports it.
  platform::CloseTestedLater(file);
  return base::Ok();
}

base::Status WriteNotice(platform::Disk& disk, int16_t record_number, const Notice& notice,
                         const input::RunSettings& settings, const NoticeKind& kind) {
  std::string name = settings.output_dir;
  name += Decimal(record_number);
  const size_t base_size = name.size();
  // A notice that reaches the open run report (a report name of digits only, a link) is refused
  // by its creation with 5, as a file in use, before the report loses a byte.
  name += ".CLR";
  base::Status s = WriteNoticeFile(disk, name, notice.clr, kind.role, kind.clr_create);
  if (!s.ok()) return s;
  name.resize(base_size);
  name += ".BBS";
  return WriteNoticeFile(disk, name, notice.bbs, kind.role, kind.bbs_create);
}

}  // namespace

std::span<const base::Step> NoticeSteps() { return kSteps; }

base::Status WriteExpiredNotice(platform::Disk& disk, int16_t record_number, std::string_view name,
                                const input::RunSettings& settings) {
  Notice notice = StartNotice(ExpiredHead());
  EndLine(notice);
  Colour(notice, 1, settings.highlight_colour);
  Text(notice, name);
  Colour(notice, 0, settings.text_colour);
  Text(notice, ", your subscription has EXPIRED!");
  MessageAndClosing(notice, settings.expired_message, settings);
  return WriteNotice(disk, record_number, notice, settings, kExpired);
}

base::Status WriteWarningNotice(platform::Disk& disk, int16_t record_number, std::string_view name,
                                const rules::DateRecord& expiry, int16_t days_left,
                                const input::RunSettings& settings) {
  Notice notice = StartNotice(WarningHead());
  EndLine(notice);
  Colour(notice, 1, settings.highlight_colour);
  Text(notice, name);
  Colour(notice, 0, settings.text_colour);
  Text(notice, ", your subscription ends on: ");
  Colour(notice, 1, settings.highlight_colour);
  // Only the year has a minimum width: a one-digit year gets a space in front.
  Text(notice, Decimal(expiry.month));
  Text(notice, "-");
  Text(notice, Decimal(expiry.day));
  Text(notice, "-");
  Text(notice, Decimal(expiry.year, 2));
  EndLine(notice);
  Colour(notice, 0, settings.text_colour);
  Text(notice, "Days until your security will be lowered: ");
  Colour(notice, 1, settings.highlight_colour);
  Text(notice, Decimal(days_left));
  EndLine(notice);
  Colour(notice, 0, settings.text_colour);
  Text(notice, "Security level after expiration date: ");
  Colour(notice, 1, settings.highlight_colour);
  Text(notice, Decimal(settings.expired_level));
  MessageAndClosing(notice, settings.warning_message, settings);
  return WriteNotice(disk, record_number, notice, settings, kWarning);
}

}  // namespace bulletins
