#include "bulletins/run_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "support/board.h"

namespace bulletins {
namespace {

using testing_support::Esc;
using testing_support::ReadFile;
using testing_support::Rep;
using testing_support::TempBoard;

// The expected bytes are put together here from the report's layout, piece by piece.
const std::string kCrLf = "\r\n";

std::vector<std::string> ExpectedHeaderLines() {
  const std::string box_left = Esc("1;37") + Rep(' ', 4);
  const std::string filler =
      box_left + "\xDB" + Esc("0;37") + Rep('\xDB', 70) + Esc("1;30") + "\xDB" + kCrLf;
  return {
      std::string("\x03\x10\x0C") + kCrLf,
      kCrLf,
      box_left + Rep('\xDC', 71) + Esc("0;37") + "\xDC" + kCrLf,
      filler,
      box_left + "\xDB" + Esc("0;30;47") + "." + Rep(' ', 23) + "Lapsekeeper Version 1.2" +
          Rep(' ', 22) + "." + Esc("1;30") + "\xDB" + Esc("0") + kCrLf,
      filler,
      Esc("0;37") + Rep(' ', 4) + "\xDF" + Esc("1;30") + Rep('\xDF', 71) + kCrLf,
      kCrLf,
  };
}

std::string ExpectedHeader() {
  std::string all;
  for (const std::string& line : ExpectedHeaderLines()) all += line;
  return all;
}

std::string ExpectedGrant(const std::string& display_name, const std::string& days) {
  return Esc("0;37") + Rep('\xC4', 4) + Esc("1;37") + Rep('\xC4', 5) + Esc("1;36") + " " +
         display_name + Esc("0;37") + " was given a " + Esc("1;36") + days + Esc("0;37") +
         " day free subscription." + kCrLf;
}

std::string ExpectedLapse(const std::string& display_name, const std::string& level) {
  return Esc("0;31") + Rep('\xC4', 4) + Esc("1;31") + Rep('\xC4', 5) + " Subscription Expired!" +
         Esc("0;36") + ": " + display_name + Esc("0;37") + " security was changed to" +
         Esc("1;36") + " " + level + kCrLf;
}

std::string ExpectedFooter(const std::string& free_given, const std::string& expired,
                           const std::string& records) {
  return kCrLf + kCrLf + Esc("1;33") + Rep(' ', 5) +
         "Total Free Subscriptions given: " + free_given + Rep(' ', 7) +
         "Total Expired Subscriptions: " + expired + kCrLf + Esc("1;36") + Rep(' ', 30) +
         "Users Processed: " + records + kCrLf;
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

// Each header line against the layout and its byte count.
TEST(RunReportTest, HeaderIsTheBoxOf497Bytes) {
  TempBoard board;
  {
    platform::File report;
    ASSERT_TRUE(BeginRunReport(".\\", "SUBSLOG", &report).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  const std::string bytes = ReadFile("SUBSLOG.CLR");
  ASSERT_EQ(bytes.size(), 497u);
  EXPECT_EQ(bytes, ExpectedHeader());

  const size_t counts[] = {5, 2, 92, 99, 106, 99, 92, 2};
  size_t at = 0;
  std::vector<std::string> lines = ExpectedHeaderLines();
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(lines[i].size(), counts[i]) << "H" << i + 1;
    EXPECT_EQ(bytes.substr(at, counts[i]), lines[i]) << "H" << i + 1;
    EXPECT_EQ(bytes.substr(at + counts[i] - 2, 2), kCrLf) << "H" << i + 1;
    at += counts[i];
  }
  // Only the version row ends with a reset.
  EXPECT_EQ(lines[4].substr(lines[4].size() - 6), Esc("0") + kCrLf);
}

TEST(RunReportTest, WholeReportOfTwoEventsAndTotals) {
  TempBoard board;
  {
    platform::File report;
    ASSERT_TRUE(BeginRunReport("", "SUBSLOG", &report).ok());
    ASSERT_TRUE(ReportFreeGrant(report, DisplayName("NEW MEMBER"), 30).ok());
    ASSERT_TRUE(ReportLapse(report, DisplayName("OLD MEMBER"), 10).ok());
    ASSERT_TRUE(FinishRunReport(report, 1, 1, 250).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("SUBSLOG.CLR"), ExpectedHeader() + ExpectedGrant("NEW MEMBER......", "30") +
                                         ExpectedLapse("OLD MEMBER......", "10") +
                                         ExpectedFooter("1", "1", "250"));
}

// The event lines alone, after the header, for names and numbers of every kind.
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
      platform::File report;
      ASSERT_TRUE(BeginRunReport("", "R", &report).ok());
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
    platform::File report;
    ASSERT_TRUE(BeginRunReport("", "R", &report).ok());
    ASSERT_TRUE(ReportFreeGrant(report, DisplayName(sixteen), 30).ok());
    ASSERT_TRUE(ReportLapse(report, DisplayName(""), -10).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  // The empty name's line is one byte shorter than the 16-character one would be.
  EXPECT_EQ(ReadFile("R.CLR").size(), 497u + 108u + 113u);
}

// A run with no events: the box, the three empty lines (H8, F1, F2), then the totals.
TEST(RunReportTest, EmptyMemberFileGivesHeaderAndFooterOnly) {
  TempBoard board;
  {
    platform::File report;
    ASSERT_TRUE(BeginRunReport(".\\", "SUBSLOG", &report).ok());
    ASSERT_TRUE(FinishRunReport(report, 0, 0, 0).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  const std::string bytes = ReadFile("SUBSLOG.CLR");
  EXPECT_EQ(bytes, ExpectedHeader() + ExpectedFooter("0", "0", "0"));
  const std::string box_end = Rep('\xDF', 71) + kCrLf;
  EXPECT_NE(bytes.find(box_end + kCrLf + kCrLf + kCrLf + Esc("1;33")), std::string::npos);
  // The last line ends in 0 and its CR LF; nothing follows.
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "0" + kCrLf);
}

TEST(RunReportTest, NegativeTotals) {
  TempBoard board;
  {
    platform::File report;
    ASSERT_TRUE(BeginRunReport("", "R", &report).ok());
    ASSERT_TRUE(FinishRunReport(report, -1, -32768, 32767).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("R.CLR"), ExpectedHeader() + ExpectedFooter("-1", "-32768", "32767"));
}

TEST(RunReportTest, GrantThenLapseOfOneMemberInCallOrder) {
  TempBoard board;
  {
    platform::File report;
    ASSERT_TRUE(BeginRunReport("", "R", &report).ok());
    const std::string name = DisplayName("BOTH");
    ASSERT_TRUE(ReportFreeGrant(report, name, 0).ok());
    ASSERT_TRUE(ReportLapse(report, name, 10).ok());
    ASSERT_TRUE(FinishRunReport(report, 1, 1, 1).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("R.CLR"), ExpectedHeader() + ExpectedGrant("BOTH............", "0") +
                                   ExpectedLapse("BOTH............", "10") +
                                   ExpectedFooter("1", "1", "1"));
}

TEST(RunReportTest, SecondRunReplacesTheFirstReport) {
  TempBoard board;
  {
    platform::File report;
    ASSERT_TRUE(BeginRunReport(".\\", "SUBSLOG", &report).ok());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(ReportLapse(report, DisplayName("GONE"), 10).ok());
    ASSERT_TRUE(FinishRunReport(report, 0, 50, 50).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  {
    // The name matches the older file whatever the case of its letters.
    platform::File report;
    ASSERT_TRUE(BeginRunReport(".\\", "subslog", &report).ok());
    ASSERT_TRUE(FinishRunReport(report, 0, 0, 3).ok());
    ASSERT_EQ(platform::Close(report), 0);
  }
  EXPECT_EQ(ReadFile("SUBSLOG.CLR"), ExpectedHeader() + ExpectedFooter("0", "0", "3"));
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
    platform::File report;
    base::Status s = BeginRunReport(c.dir, c.name, &report);
    EXPECT_EQ(s.ending, base::Ending::kRuntimeError) << c.name;
    EXPECT_EQ(s.error, c.error) << c.name;
    EXPECT_EQ(s.where, base::Where::kReportCreate) << c.name;
  }
  EXPECT_EQ(ReadFile("LOCKED.CLR"), "old");
}

}  // namespace
}  // namespace bulletins
