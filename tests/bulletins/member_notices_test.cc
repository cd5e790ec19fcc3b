// SPDX-License-Identifier: MIT
#include "bulletins/member_notices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "bulletins/run_report.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"

namespace bulletins {
namespace {

using testing_support::Esc;
using testing_support::FileExists;
using testing_support::GoldenFile;
using testing_support::ReadFile;
using testing_support::TempBoard;
using testing_support::WriteFile;

// The whole notices are compared with the golden files of the every-rule board, whose record 2
// (Bob Baker) lapses and record 3 (Carol Carter, to 25 December 2026) is warned with 3 days left,
// under the standard settings.

// `bytes` without its one `text`.
std::string Without(std::string bytes, const std::string& text) {
  const size_t at = bytes.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(bytes.find(text, at + 1), std::string::npos) << text << " more than once";
  if (at != std::string::npos) bytes.erase(at, text.size());
  return bytes;
}

// Splits a file at its CR LFs; the file must end with one.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
  return lines;
}

// Removes every ESC [ ... m.
std::string StripSgr(const std::string& line) {
  std::string plain;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t m = line.find('m', i + 2);
      if (m != std::string::npos) {
        i = m;
        continue;
      }
    }
    plain += line[i];
  }
  return plain;
}

rules::DateRecord Date(uint16_t month, uint16_t day, uint16_t year) {
  rules::DateRecord date;
  date.month = month;
  date.day = day;
  date.year = year;
  return date;
}

struct NoticeTest : testing::Test {
  platform::RealDisk disk;  // the test's files are made on it
  TempBoard board;
  input::RunSettings settings = testing_support::StandardSettings();
};

TEST_F(NoticeTest, ExpiredNoticeInBothFiles) {
  settings.output_dir = "";  // the bare names, in the current directory
  ASSERT_TRUE(WriteExpiredNotice(disk, 1, "Bob Baker", settings).ok());
  EXPECT_EQ(ReadFile("1.CLR"), GoldenFile("2.CLR"));
  EXPECT_EQ(ReadFile("1.BBS"), GoldenFile("2.BBS"));
  EXPECT_FALSE(FileExists("0.CLR"));
}

TEST_F(NoticeTest, WarningNoticeInBothFiles) {
  ASSERT_TRUE(WriteWarningNotice(disk, 12, "Carol Carter", Date(12, 25, 2026), 3, settings).ok());
  EXPECT_EQ(ReadFile("12.CLR"), GoldenFile("3.CLR"));
  EXPECT_EQ(ReadFile("12.BBS"), GoldenFile("3.BBS"));
}

TEST_F(NoticeTest, BoxRowsHaveTheirByteCounts) {
  ASSERT_TRUE(WriteExpiredNotice(disk, 2, "A", settings).ok());
  ASSERT_TRUE(WriteWarningNotice(disk, 3, "B", Date(1, 1, 2000), 1, settings).ok());
  const size_t clr_counts[] = {2, 67, 74, 81, 74, 67, 2};
  for (const char* file : {"2.CLR", "3.CLR"}) {
    std::vector<std::string> lines = Lines(ReadFile(file));
    ASSERT_GE(lines.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(lines[i].size() + 2, clr_counts[i]) << file << i;
  }
  for (const char* file : {"2.BBS", "3.BBS"}) {
    std::vector<std::string> lines = Lines(ReadFile(file));
    ASSERT_GE(lines.size(), 7u);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(lines[i].size() + 2, 54u) << file << i;
  }
}

// From line 7 on each .BBS line is its .CLR twin without the colour sequences.
TEST_F(NoticeTest, BbsLinesAreClrLinesWithoutSgr) {
  settings.highlight_colour = -3;
  settings.message_colour = 255;
  ASSERT_TRUE(WriteExpiredNotice(disk, 4, "SOMEONE WITH A LONG NAME", settings).ok());
  ASSERT_TRUE(WriteWarningNotice(disk, 5, "SOMEONE ELSE", Date(12, 31, 7), -2, settings).ok());
  for (const char* base : {"4", "5"}) {
    std::vector<std::string> clr = Lines(ReadFile(std::string(base) + ".CLR"));
    std::vector<std::string> bbs = Lines(ReadFile(std::string(base) + ".BBS"));
    ASSERT_EQ(clr.size(), bbs.size()) << base;
    ASSERT_EQ(clr.size(), base == std::string("4") ? 12u : 14u);
    for (size_t i = 6; i < clr.size(); ++i) {
      EXPECT_EQ(StripSgr(clr[i]), bbs[i]) << base << " line " << i + 1;
    }
    // The message's colour stays in force: no reset after it.
    EXPECT_EQ(clr.back(), "\x10");
    EXPECT_EQ(clr[clr.size() - 4],
              Esc("1;255") +
                  (base == std::string("4") ? settings.expired_message : settings.warning_message));
  }
}

TEST_F(NoticeTest, EmptyNameAndEmptyMessage) {
  settings.expired_message = "";
  ASSERT_TRUE(WriteExpiredNotice(disk, 6, "", settings).ok());
  for (const char* kind : {".CLR", ".BBS"}) {
    SCOPED_TRACE(kind);
    const std::string golden = GoldenFile(std::string("2") + kind);
    EXPECT_EQ(ReadFile(std::string("6") + kind),
              Without(Without(golden, "Bob Baker"), "Your access has been lowered."));
  }
}

// Lines 8 to 10 of the .BBS warning for dates and numbers of every shape; the .CLR lines carry
// the same numbers (checked by the twin rule above).
TEST_F(NoticeTest, WarningDatesAndNumbers) {
  struct Case {
    rules::DateRecord date;
    int16_t days_left;
    int16_t expired_level;
    std::string date_text;
    std::string days_text;
    std::string level_text;
  } cases[] = {
      {Date(1, 2, 5), 3, 10, "1-2- 5", "3", "10"},       // one-digit year: padded to 2
      {Date(11, 30, 94), 0, 0, "11-30-94", "0", "0"},    // two digits: as they are
      {Date(7, 4, 1994), 7, -1, "7-4-1994", "7", "-1"},  // four digits print in full
      {Date(0, 0, 0), -32768, 32767, "0-0- 0", "-32768", "32767"},
      {Date(13, 45, 65535), 1, 255, "13-45-65535", "1", "255"},  // damaged: as unpacked
  };
  for (const Case& c : cases) {
    settings.expired_level = c.expired_level;
    ASSERT_TRUE(WriteWarningNotice(disk, 9, "X", c.date, c.days_left, settings).ok());
    std::vector<std::string> bbs = Lines(ReadFile("9.BBS"));
    ASSERT_EQ(bbs.size(), 14u);
    EXPECT_EQ(bbs[7], "X, your subscription ends on: " + c.date_text);
    EXPECT_EQ(bbs[8], "Days until your security will be lowered: " + c.days_text);
    EXPECT_EQ(bbs[9], "Security level after expiration date: " + c.level_text);
    std::vector<std::string> clr = Lines(ReadFile("9.CLR"));
    ASSERT_EQ(clr.size(), 14u);
    EXPECT_EQ(clr[8], Esc("0;37") + "Days until your security will be lowered: " + Esc("1;33") +
                          c.days_text);
  }
}

TEST_F(NoticeTest, ColourSettingsWrittenAsNumbers) {
  settings.highlight_colour = -7;
  settings.text_colour = 0;
  settings.message_colour = 1000;
  ASSERT_TRUE(WriteExpiredNotice(disk, 1, "N", settings).ok());
  std::vector<std::string> clr = Lines(ReadFile("1.CLR"));
  ASSERT_EQ(clr.size(), 12u);
  EXPECT_EQ(clr[7], Esc("1;-7") + "N" + Esc("0;0") + ", your subscription has EXPIRED!");
  EXPECT_EQ(clr[8], Esc("1;1000") + settings.expired_message);
}

// The warning is the longer notice: what it leaves beyond the expired notice's end must go.
TEST_F(NoticeTest, LaterNoticeReplacesBothFiles) {
  ASSERT_TRUE(WriteWarningNotice(disk, 3, "Bob Baker", Date(5, 6, 1996), 2, settings).ok());
  ASSERT_TRUE(WriteExpiredNotice(disk, 3, "Bob Baker", settings).ok());
  EXPECT_EQ(ReadFile("3.CLR"), GoldenFile("2.CLR"));
  EXPECT_EQ(ReadFile("3.BBS"), GoldenFile("2.BBS"));
}

// A report name of digits only would make the open run report the .CLR notice of that record.
TEST_F(NoticeTest, NoticeNeverReplacesTheRunReport) {
  settings.report_name = "7";
  platform::File report;
  ASSERT_TRUE(BeginRunReport(disk, settings.output_dir, settings.report_name, &report).ok());
  ASSERT_TRUE(ReportLapse(report, DisplayName("SEVEN"), 10).ok());

  base::Status s = WriteExpiredNotice(disk, 7, "SEVEN", settings);
  EXPECT_EQ(s.ending, base::Ending::kRuntimeError);
  EXPECT_EQ(s.error, platform::kAccessDenied);
  EXPECT_EQ(s.where, bulletins::kExpiredClrCreate);
  s = WriteWarningNotice(disk, 7, "SEVEN", Date(1, 1, 1999), 3, settings);
  EXPECT_EQ(s.ending, base::Ending::kRuntimeError);
  EXPECT_EQ(s.error, platform::kAccessDenied);
  EXPECT_EQ(s.where, bulletins::kWarningClrCreate);
  EXPECT_FALSE(FileExists("7.BBS"));

  // The report goes on to its end with the same bytes as one that met no notice.
  ASSERT_TRUE(FinishRunReport(report, 0, 1, 1).ok());
  ASSERT_EQ(platform::Close(report), 0);
  {
    platform::File reference;
    ASSERT_TRUE(BeginRunReport(disk, "", "REF", &reference).ok());
    ASSERT_TRUE(ReportLapse(reference, DisplayName("SEVEN"), 10).ok());
    ASSERT_TRUE(FinishRunReport(reference, 0, 1, 1).ok());
    ASSERT_EQ(platform::Close(reference), 0);
  }
  EXPECT_EQ(ReadFile("7.CLR"), ReadFile("REF.CLR"));
}

enum class Obstacle { kNone, kReadOnlyFile, kDirectory };

struct CreateFailure {
  const char* name;
  Obstacle obstacle;
  const char* file;  // what stands in the way, under a name as DOS might spell it
  std::string output_dir;
  uint16_t error;
  base::Where where;  // for the expired notice; the warning's follow in the same order
  bool clr_written;   // the .CLR notice is complete: the .BBS failed
};

// The case's name in test names and failure messages.
void PrintTo(const CreateFailure& c, std::ostream* os) { *os << c.name; }

class NoticeCreateFailureTest : public testing::TestWithParam<CreateFailure> {};

TEST_P(NoticeCreateFailureTest, ExpiredAndWarning) {
  const CreateFailure& c = GetParam();
  for (bool expired : {true, false}) {
    TempBoard board;
    platform::RealDisk disk;
    if (c.obstacle == Obstacle::kReadOnlyFile) {
      WriteFile(c.file, "old");
      ASSERT_EQ(chmod(c.file, 0444), 0);
    } else if (c.obstacle == Obstacle::kDirectory) {
      ASSERT_EQ(mkdir(c.file, 0755), 0);
    }
    input::RunSettings settings = testing_support::StandardSettings();
    settings.output_dir = c.output_dir;
    base::Status s = expired ? WriteExpiredNotice(disk, 8, "M", settings)
                             : WriteWarningNotice(disk, 8, "M", Date(2, 3, 1997), 4, settings);
    EXPECT_EQ(s.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(s.error, c.error);
    const base::Where where =
        expired ? c.where : static_cast<base::Where>(static_cast<uint32_t>(c.where) + 0x0001'0000);
    EXPECT_EQ(s.where, where);
    if (c.obstacle == Obstacle::kReadOnlyFile) {
      EXPECT_EQ(ReadFile(c.file), "old");
    }
    if (c.clr_written) {
      EXPECT_EQ(Lines(ReadFile("8.CLR")).back(), "\x10");
    } else {
      EXPECT_FALSE(FileExists("8.BBS"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoticeCreateFailureTest,
    testing::Values(CreateFailure{"ReadOnlyClr", Obstacle::kReadOnlyFile, "8.CLR", "",
                                  platform::kAccessDenied, bulletins::kExpiredClrCreate, false},
                    CreateFailure{"ReadOnlyBbs", Obstacle::kReadOnlyFile, "8.bbs", ".\\",
                                  platform::kAccessDenied, bulletins::kExpiredBbsCreate, true},
                    CreateFailure{"DirectoryClr", Obstacle::kDirectory, "8.clr", "",
                                  platform::kAccessDenied, bulletins::kExpiredClrCreate, false},
                    CreateFailure{"DirectoryBbs", Obstacle::kDirectory, "8.BBS", "",
                                  platform::kAccessDenied, bulletins::kExpiredBbsCreate, true},
                    CreateFailure{"MissingOutputDir", Obstacle::kNone, "", "NOWHERE\\",
                                  platform::kPathNotFound, bulletins::kExpiredClrCreate, false}),
    [](const testing::TestParamInfo<CreateFailure>& param) { return param.param.name; });

// The .CLR notice's closing is not tested on the spot: its failure is reported at the next
// test, the create of the .BBS notice, which has already happened by then.
TEST_F(NoticeTest, FailedClosingOfClrReportedAtBbsCreate) {
  testing_support::ArmFault({testing_support::Call::kWrite, 1, ENOSPC});
  base::Status s = WriteExpiredNotice(disk, 2, "FULL DISK", settings);
  testing_support::DisarmFaults();
  EXPECT_EQ(s.ending, base::Ending::kRuntimeError);
  EXPECT_EQ(s.error, platform::kDiskWriteError);
  EXPECT_EQ(s.where, bulletins::kExpiredBbsCreate);
  EXPECT_EQ(ReadFile("2.CLR"), "");
  EXPECT_EQ(ReadFile("2.BBS"), "");
  EXPECT_FALSE(platform::ClosingFailurePending(disk));
}

// A closing failure left pending by an earlier file is reported at the first create, and no
// notice is written.
TEST_F(NoticeTest, PendingClosingFailureStopsTheNextNotice) {
  platform::File earlier;
  ASSERT_EQ(platform::CreateText(disk, "EARLIER.TXT", &earlier), 0);
  ASSERT_EQ(platform::Append(earlier, "x"), 0);
  testing_support::ArmFault({testing_support::Call::kWrite, 1, ENOSPC});
  platform::CloseTestedLater(earlier);
  testing_support::DisarmFaults();
  ASSERT_TRUE(platform::ClosingFailurePending(disk));

  base::Status s = WriteWarningNotice(disk, 4, "M", Date(1, 1, 1990), 1, settings);
  EXPECT_EQ(s.error, platform::kDiskWriteError);
  EXPECT_EQ(s.where, bulletins::kWarningClrCreate);
  EXPECT_EQ(ReadFile("4.CLR"), "");
  EXPECT_FALSE(FileExists("4.BBS"));
}

}  // namespace
}  // namespace bulletins
