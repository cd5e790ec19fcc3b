#include "bulletins/member_notices.h"

#include <string>
#include <utility>
#include <vector>

#include "bulletins/ansi.h"
#include "bulletins/run_report.h"
#include "platform/file.h"

namespace bulletins {
namespace {

// The .CLR box is 51 blocks wide with no indent; the .BBS box 52 double-line characters.
constexpr size_t kClrBoxWidth = 50;
constexpr size_t kBbsBoxWidth = 50;

// Both files of a notice, line by line. From the member's lines on, the .BBS line is the .CLR
// line without its colour sequences; building both at once keeps them so.
struct Notice {
  std::vector<std::string> clr;
  std::vector<std::string> bbs;
};

// Where each step of writing one kind of notice fails.
struct NoticePlaces {
  base::Where clr_create;
  base::Where clr_write;
  base::Where bbs_create;
  base::Where bbs_write;
};

constexpr NoticePlaces kExpiredPlaces{base::Where::kExpiredClrCreate, base::Where::kExpiredClrWrite,
                                      base::Where::kExpiredBbsCreate,
                                      base::Where::kExpiredBbsWrite};
constexpr NoticePlaces kWarningPlaces{base::Where::kWarningClrCreate, base::Where::kWarningClrWrite,
                                      base::Where::kWarningBbsCreate,
                                      base::Where::kWarningBbsWrite};

void NewLine(Notice& notice) {
  notice.clr.emplace_back();
  notice.bbs.emplace_back();
}

void Colour(Notice& notice, const std::string& sgr) { notice.clr.back() += sgr; }

void Text(Notice& notice, std::string_view text) {
  notice.clr.back() += text;
  notice.bbs.back() += text;
}

void BoxLine(Notice& notice, std::string clr, std::string bbs) {
  notice.clr.push_back(std::move(clr));
  notice.bbs.push_back(std::move(bbs));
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

// Lines 1 to 7: an empty line, the box, an empty line. The kinds differ only in where the .CLR
// title stands.
Notice BoxedNotice(size_t title_spaces_before, size_t title_spaces_after) {
  Notice notice;
  const std::string clr_filler = BlockFillerRow(0, kClrBoxWidth);
  const std::string bbs_blank = BbsRow(std::string(kBbsBoxWidth, ' '));
  NewLine(notice);
  BoxLine(notice, BlockTopEdge(0, kClrBoxWidth), BbsEdge('\xC9', '\xBB'));
  BoxLine(notice, clr_filler, bbs_blank);
  BoxLine(notice, BlockTitleRow(0, title_spaces_before, title_spaces_after),
          BbsRow(std::string(14, ' ') + std::string(kTitle) + std::string(13, ' ')));
  BoxLine(notice, clr_filler, bbs_blank);
  BoxLine(notice, BlockBottomEdge(0, kClrBoxWidth), BbsEdge('\xC8', '\xBC'));
  NewLine(notice);
  return notice;
}

// The operator's message, two empty lines and the closing DLE line. No reset follows: the
// message's colour stays in force to the end.
void MessageAndClosing(Notice& notice, std::string_view message,
                       const input::RunSettings& settings) {
  NewLine(notice);
  Colour(notice, SgrColour(1, settings.message_colour));
  Text(notice, message);
  NewLine(notice);
  NewLine(notice);
  NewLine(notice);
  Text(notice, "\x10");
}

base::Status WriteNoticeFile(const std::string& name, const std::vector<std::string>& lines,
                             base::Where create, base::Where write) {
  platform::File file;
  base::Status s = base::Guard(platform::CreateText(name, &file), create);
  if (!s.ok()) return s;
  for (const std::string& line : lines) {
    s = WriteLine(file, line, write);
    if (!s.ok()) return s;
  }
  // Not tested here: a failure stays pending and the next error test reports it.
  platform::CloseLater(file);
  return base::Ok();
}

base::Status WriteNotice(int16_t record_number, const Notice& notice,
                         const input::RunSettings& settings, const NoticePlaces& places) {
  const std::string base = settings.output_dir + Decimal(record_number);
  // A notice that reaches the open run report (a report name of digits only, a link) is refused
  // by its creation with 5, as a file in use, before the report loses a byte.
  base::Status s = WriteNoticeFile(base + ".CLR", notice.clr, places.clr_create, places.clr_write);
  if (!s.ok()) return s;
  return WriteNoticeFile(base + ".BBS", notice.bbs, places.bbs_create, places.bbs_write);
}

}  // namespace

base::Status WriteExpiredNotice(int16_t record_number, std::string_view name,
                                const input::RunSettings& settings) {
  Notice notice = BoxedNotice(11, 13);
  NewLine(notice);
  Colour(notice, SgrColour(1, settings.highlight_colour));
  Text(notice, name);
  Colour(notice, SgrColour(0, settings.text_colour));
  Text(notice, ", your subscription has EXPIRED!");
  MessageAndClosing(notice, settings.expired_message, settings);
  return WriteNotice(record_number, notice, settings, kExpiredPlaces);
}

base::Status WriteWarningNotice(int16_t record_number, std::string_view name,
                                const rules::DateRecord& expiry, int16_t days_left,
                                const input::RunSettings& settings) {
  const std::string highlight = SgrColour(1, settings.highlight_colour);
  const std::string text = SgrColour(0, settings.text_colour);
  Notice notice = BoxedNotice(12, 12);
  NewLine(notice);
  Colour(notice, highlight);
  Text(notice, name);
  Colour(notice, text);
  Text(notice, ", your subscription ends on: ");
  Colour(notice, highlight);
  // Only the year has a minimum width: a one-digit year gets a space in front.
  Text(notice, Decimal(expiry.month) + "-" + Decimal(expiry.day) + "-" + Decimal(expiry.year, 2));
  NewLine(notice);
  Colour(notice, text);
  Text(notice, "Days until your security will be lowered: ");
  Colour(notice, highlight);
  Text(notice, Decimal(days_left));
  NewLine(notice);
  Colour(notice, text);
  Text(notice, "Security level after expiration date: ");
  Colour(notice, highlight);
  Text(notice, Decimal(settings.expired_level));
  MessageAndClosing(notice, settings.warning_message, settings);
  return WriteNotice(record_number, notice, settings, kWarningPlaces);
}

}  // namespace bulletins
