// SPDX-License-Identifier: MIT
#include "bulletins/run_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"

namespace bulletins {
namespace {

using testing_support::Esc;
using testing_support::ReadFile;
using testing_support::Rep;
using testing_support::TempBoard;

// The expected bytes are the golden report of the every-rule board, which opens with the header,
// and the event and total lines written out here byte for byte, with a slot for each name and
// number.
const std::string kCrLf = "\r\n";

// The box of every report: the golden report's first 497 bytes.
std::string Header() { return testing_support::GoldenFile("SUBSLOG.CLR").substr(0, 497); }

std::string ExpectedGrant(const std::string& display_name, const std::string& days) {
  return "\x1b[0;37m\xC4\xC4\xC4\xC4\x1b[1;37m\xC4\xC4\xC4\xC4\xC4\x1b[1;36m " + display_name +
         "\x1b[0;37m was given a \x1b[1;36m" + days + "\x1b[0;37m day free subscription.\r\n";
}

std::string ExpectedLapse(const std::string& display_name, const std::string& level) {
  return "\x1b[0;31m\xC4\xC4\xC4\xC4\x1b[1;31m\xC4\xC4\xC4\xC4\xC4 Subscription "
         "Expired!\x1b[0;36m: " +
         display_name + "\x1b[0;37m security was changed to\x1b[1;36m " + level + "\r\n";
}

// Two empty lines, then the totals: 5 spaces in on the first line, 7 between its two counts, 30
// in on the second.
std::string ExpectedFooter(const std::string& free_given, const std::string& expired,
                           const std::string& records) {
  return "\r\n\r\n\x1b[1;33m" + Rep(' ', 5) + "Total Free Subscriptions given: " + free_given +
         Rep(' ', 7) + "Total Expired Subscriptions: " + expired + "\r\n\x1b[1;36m" + Rep(' ', 30) +
         "Users Processed: " + records + "\r\n";
}

TEST(DisplayNameTest, PadsWithDotsAndCutsToSixteen) {
  struct Case {
    std::string name;
    std::string display;
  } cases[] = {
      {"", "..............."},
      {"A", "A..............."},
      {"JOHN DOE", "JOHN DOE........"},
      {"FIFTEEN CHARS..", "FIFTEEN CHARS..."},
      {"SIXTEEN CHARS!!!", "SIXTEEN CHARS!!!"},
      {"A NAME OF TWENTY-SIX CHARS", "A NAME OF TWENTY"},
      {"\x8E\x99\x9A", "\x8E\x99\x9A............."},  // CP437 bytes pass through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayName(c.name), c.display) << c.name;
  }
  EXPECT_EQ(DisplayName("").size(), 15u);
}

TEST(RunReportNameTest, JoinsDirectoryNameAndExtension) {
  EXPECT_EQ(RunReportName(".\\", "SUBSLOG"), ".\\SUBSLOG.CLR");
  EXPECT_EQ(RunReportName("C:\\BBS\\", "log"), "C:\\BBS\\log.CLR");
  EXPECT_EQ(RunReportName("", "7"), "7.CLR");
}

// The header as a whole, and each of its lines by its byte count: the control line, an empty
// line, the box's five rows and an empty line.
TEST(RunReportTest, HeaderIsTheBoxOf497Bytes) {
  TempBoard board;
  {
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, ".\\", "SUBSLOG", &report).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  const std::string bytes = ReadFile("SUBSLOG.CLR");
  ASSERT_EQ(bytes.size(), 497u);
  EXPECT_EQ(bytes, Header());
  EXPECT_EQ(bytes.substr(0, 5), "\x03\x10\x0C\r\n");

  const size_t counts[] = {5, 2, 92, 99, 106, 99, 92, 2};
  size_t at = 0;
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(testing::Message() << "header line " << i + 1);
    EXPECT_EQ(bytes.find(kCrLf, at), at + counts[i] - 2);
    at += counts[i];
  }
  // Only the title row ends with a reset.
  EXPECT_EQ(bytes.find("\x1b[0m"), 5u + 2 + 92 + 99 + 106 - 6);
  EXPECT_EQ(bytes.rfind("\x1b[0m"), bytes.find("\x1b[0m"));
}

// The golden board's events and totals.
TEST(RunReportTest, WholeReportOfItsEventsAndTotals) {
  TempBoard board;
  {
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, "", "SUBSLOG", &report).ok());
    ASSERT_TRUE(ReportFreeGrant(report, DisplayName("Alice Archer"), 30).ok());
    ASSERT_TRUE(ReportLapse(report, DisplayName("Bob Baker"), 10).ok());
    ASSERT_TRUE(ReportLapse(report, DisplayName("Frank Fisher"), 10).ok());
    ASSERT_TRUE(FinishRunReport(report, 1, 2, 8).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("SUBSLOG.CLR"), testing_support::GoldenFile("SUBSLOG.CLR"));
}

TEST(RunReportTest, EventLines) {
  struct Case {
    bool grant;
    std::string name;
    int16_t number;
    std::string expected;
  } cases[] = {
      {true, "SIXTEEN CHARS!!!", 7, ExpectedGrant("SIXTEEN CHARS!!!", "7")},
      {false, "SIXTEEN CHARS!!!", 10, ExpectedLapse("SIXTEEN CHARS!!!", "10")},
      {true, "", 30, ExpectedGrant("...............", "30")},
      {false, "", 10, ExpectedLapse("...............", "10")},
      {true, "A NAME OF TWENTY-SIX CHARS", 0, ExpectedGrant("A NAME OF TWENTY", "0")},
      {false, "A NAME OF TWENTY-SIX CHARS", 255, ExpectedLapse("A NAME OF TWENTY", "255")},
      {true, "X", -5, ExpectedGrant("X...............", "-5")},
      {false, "X", -32768, ExpectedLapse("X...............", "-32768")},
      {true, "X", 32767, ExpectedGrant("X...............", "32767")},
  };
  for (const Case& c : cases) {
    TempBoard board;
    {
      platform::RealDisk disk;
      platform::File report;
      ASSERT_TRUE(BeginRunReport(disk, "", "R", &report).ok());
      base::Status s = c.grant ? ReportFreeGrant(report, DisplayName(c.name), c.number)
                               : ReportLapse(report, DisplayName(c.name), c.number);
      ASSERT_TRUE(s.ok());
      ASSERT_EQ(platform::Close(report), 0);
    }
    const std::string bytes = ReadFile("R.CLR");
    ASSERT_GE(bytes.size(), 497u);
    EXPECT_EQ(bytes.substr(497), c.expected) << c.name << " " << c.number;
  }
}

TEST(RunReportTest, EventLineLengths) {
  const std::string sixteen = "SIXTEEN CHARS!!!";
  // 106 and 111 bytes with a 16-character name, plus the number's characters.
  EXPECT_EQ(ExpectedGrant(sixteen, "30").size(), 108u);
  EXPECT_EQ(ExpectedLapse(sixteen, "-10").size(), 114u);
  TempBoard board;
  {
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, "", "R", &report).ok());
    ASSERT_TRUE(ReportFreeGrant(report, DisplayName(sixteen), 30).ok());
    ASSERT_TRUE(ReportLapse(report, DisplayName(""), -10).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  // The empty name's line is one byte shorter than the 16-character one would be.
  EXPECT_EQ(ReadFile("R.CLR").size(), 497u + 108u + 113u);
}

// A run with no events: the box, the three empty lines (the one closing the header and the two
// before the totals), then the totals, whatever numbers they hold.
TEST(RunReportTest, ReportWithoutEventsIsTheHeaderAndTheTotals) {
  struct Case {
    int16_t free_given;
    int16_t expired;
    int16_t records;
    std::string footer;
  };
  const Case cases[] = {
      {0, 0, 0, ExpectedFooter("0", "0", "0")},  // an empty member file
      {-1, -32768, 32767, ExpectedFooter("-1", "-32768", "32767")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TempBoard board;
    {
      platform::RealDisk disk;
      platform::File report;
      ASSERT_TRUE(BeginRunReport(disk, ".\\", "SUBSLOG", &report).ok());
      ASSERT_TRUE(FinishRunReport(report, c.free_given, c.expired, c.records).ok());
      ASSERT_EQ(platform::Close(report), 0);
    }
    const std::string bytes = ReadFile("SUBSLOG.CLR");
    EXPECT_EQ(bytes, Header() + c.footer);
    const std::string box_end = Rep('\xDF', 71) + kCrLf;
    EXPECT_NE(bytes.find(box_end + kCrLf + kCrLf + kCrLf + Esc("1;33")), std::string::npos);
    // The last line ends in the count of records and its CR LF; nothing follows.
    const std::string last = std::to_string(c.records) + kCrLf;
    EXPECT_EQ(bytes.substr(bytes.size() - last.size()), last);
  }
}

TEST(RunReportTest, GrantThenLapseOfOneMemberInCallOrder) {
  TempBoard board;
  {
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, "", "R", &report).ok());
    const std::string name = DisplayName("BOTH");
    ASSERT_TRUE(ReportFreeGrant(report, name, 0).ok());
    ASSERT_TRUE(ReportLapse(report, name, 10).ok());
    ASSERT_TRUE(FinishRunReport(report, 1, 1, 1).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("R.CLR"), Header() + ExpectedGrant("BOTH............", "0") +
                                   ExpectedLapse("BOTH............", "10") +
                                   ExpectedFooter("1", "1", "1"));
}

TEST(RunReportTest, SecondRunReplacesTheFirstReport) {
  TempBoard board;
  {
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, ".\\", "SUBSLOG", &report).ok());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(ReportLapse(report, DisplayName("GONE"), 10).ok());
    ASSERT_TRUE(FinishRunReport(report, 0, 50, 50).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  {
    // The name matches the older file whatever the case of its letters.
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, ".\\", "subslog", &report).ok());
    ASSERT_TRUE(FinishRunReport(report, 0, 0, 3).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("SUBSLOG.CLR"), Header() + ExpectedFooter("0", "0", "3"));
  EXPECT_FALSE(testing_support::FileExists("subslog.CLR"));
}

TEST(RunReportTest, CreateFailures) {
  TempBoard board;
  testing_support::WriteFile("LOCKED.CLR", "old");
  ASSERT_EQ(chmod("LOCKED.CLR", 0444), 0);
  ASSERT_EQ(mkdir("FOLDER.CLR", 0755), 0);
  struct Case {
    std::string dir;
    std::string name;
    uint16_t error;
  } cases[] = {
      {"", "LOCKED", platform::kAccessDenied},
      {"", "FOLDER", platform::kAccessDenied},
      {"MISSING\\", "SUBSLOG", platform::kPathNotFound},
  };
  for (const Case& c : cases) {
    platform::RealDisk disk;
    platform::File report;
    base::Status s = BeginRunReport(disk, c.dir, c.name, &report);
    EXPECT_EQ(s.ending, base::Ending::kRuntimeError) << c.name;
    EXPECT_EQ(s.error, c.error) << c.name;
    EXPECT_EQ(s.where, bulletins::kReportCreate) << c.name;
  }
  EXPECT_EQ(ReadFile("LOCKED.CLR"), "old");
}

// A line goes to the disk when it fills the report's buffer, and a write that fails there is
// reported at that line's own location, as the operator reads it in the run-time error report.
TEST(RunReportTest, AFailedWriteIsReportedAtTheLocationOfItsLine) {
  struct Case {
    const char* name;
    base::Status (*write)(platform::File& report);
    const char* where;
  };
  const Case cases[] = {
      {"grant line", [](platform::File& r) { return ReportFreeGrant(r, "GAIL", 30); }, "0005:0003"},
      {"lapse line", [](platform::File& r) { return ReportLapse(r, "LARRY", 10); }, "0005:0004"},
      {"totals", [](platform::File& r) { return FinishRunReport(r, 1, 1, 2); }, "0005:0005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    platform::RealDisk disk;
    platform::File report;
    ASSERT_TRUE(BeginRunReport(disk, ".\\", "SUBSLOG", &report).ok());
    // Filled to a byte short of full: the line's own text is what sends it out.
    platform::Append(report,
                     std::string(platform::File::kTextBufferSize - report.buffer.size() - 1, ' '));
    testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .error = EIO});
    const base::Status s = c.write(report);
    testing_support::DisarmFaults();
    EXPECT_EQ(s.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(s.error, platform::kWriteFault);
    const auto where = static_cast<uint32_t>(s.where);
    char shown[10];
    std::snprintf(shown, sizeof shown, "%04X:%04X", where >> 16, where & 0xFFFF);
    EXPECT_STREQ(shown, c.where);
  }
}

}  // namespace
}  // namespace bulletins
