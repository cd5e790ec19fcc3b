// SPDX-License-Identifier: MIT
// A member's visit as the run makes it: the counters, the report lines and the notices that each
// kind of decision sets off, in their order, and the failures of those outputs.
#include "run/member_visit.h"

#include <gtest/gtest.h>

#include <string>

#include "bulletins/member_notices.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rules/calendar.h"
#include "support/board.h"

namespace run {
namespace {

using testing_support::FileExists;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ReadFile;

// Every visit here runs on 15 March 1994.
constexpr platform::DateReading kToday{1994, 3, 15};

// What one visit did, seen from outside.
struct Outcome {
  base::Status status;
  input::MemberRecord record;
  RunState state;
  std::string report;    // the report's lines after its header
  std::string bbs_text;  // the plain notice, empty when there is none
  bool clr_notice = false;
};

class VisitMemberTest : public testing::Test {
 protected:
  platform::RealDisk disk;         // the test's files are made on it
  platform::console::Console con;  // drawn on, never shown
  StatusScreen screen{con, disk};

  // Visits `record` at `record_index` in the board directory, with the report in SUBSLOG.CLR.
  Outcome RunVisit(const input::RunSettings& settings, const input::MemberRecord& record,
                   int16_t record_index = 0) {
    Outcome out;
    out.record = record;
    out.state.record_count = 1;
    out.state.record_index = record_index;
    const rules::Calendar calendar = rules::TakeToday(kToday);
    platform::File report;
    EXPECT_EQ(platform::CreateText(disk, "SUBSLOG.CLR", &report), 0);
    Visit visit{screen, disk, settings, calendar, out.state, report};
    out.status = VisitMember(out.record, visit);
    EXPECT_EQ(platform::Close(report), 0);
    out.report = ReadFile("SUBSLOG.CLR");
    const std::string number = std::to_string(record_index + 1);
    out.clr_notice = FileExists(number + ".CLR");
    if (FileExists(number + ".BBS")) out.bbs_text = ReadFile(number + ".BBS");
    return out;
  }

  testing_support::TempBoard board;
};

// Where each kind of line of the report stands in `report`, or npos.
size_t GrantLine(const std::string& report) { return report.find(" was given a "); }
size_t LapseLine(const std::string& report) { return report.find(" Subscription Expired!"); }

TEST_F(VisitMemberTest, EachKindOfDecisionMakesItsOutputsInOrder) {
  struct Case {
    const char* what;
    int16_t level;
    uint32_t expiry;
    int16_t free_days;
    int16_t warn_days;
    bool grant;
    bool lapse;
    const char* notice;  // the .BBS notice's telling words, or "" for none
  };
  const Case cases[] = {
      {"nothing happens", 50, PackedDate(1994, 5, 15), 30, 7, false, false, ""},
      {"a grant alone", 20, 0, 30, 7, true, false, ""},
      {"a lapse", 30, PackedDate(1994, 3, 1), 30, 7, false, true, "EXPIRED!"},
      {"a warning", 30, PackedDate(1994, 3, 20), 30, 7, false, false, "ends on: 3-20-1994"},
      {"a grant lapsed at once", 20, 0, 0, 7, true, true, "EXPIRED!"},
      {"a grant then warned", 20, 0, 7, 10, true, false, "ends on: 3-22-1994"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempBoard fresh;  // each row starts without notices or report
    input::RunSettings settings = testing_support::StandardSettings();
    settings.free_days = c.free_days;
    settings.warn_days = c.warn_days;
    const Outcome out = RunVisit(settings, MakeMember("ALICE SMITH", c.level, c.expiry));

    ASSERT_TRUE(out.status.ok());
    EXPECT_EQ(out.state.free_given, c.grant ? 1 : 0);
    EXPECT_EQ(out.state.expired_count, c.lapse ? 1 : 0);
    EXPECT_EQ(GrantLine(out.report) != std::string::npos, c.grant);
    EXPECT_EQ(LapseLine(out.report) != std::string::npos, c.lapse);
    if (c.grant && c.lapse) {
      EXPECT_LT(GrantLine(out.report), LapseLine(out.report));
    }
    const bool notice = *c.notice != '\0';
    EXPECT_EQ(out.clr_notice, notice);
    if (notice) {
      EXPECT_NE(out.bbs_text.find(c.notice), std::string::npos) << out.bbs_text;
    } else {
      EXPECT_EQ(out.bbs_text, "");
    }
  }
}

TEST_F(VisitMemberTest, TheRecordInHandCarriesTheDecisionsChanges) {
  const input::MemberRecord before = MakeMember("BOB", 30, PackedDate(1994, 3, 1));
  const Outcome out = RunVisit(testing_support::StandardSettings(), before);
  input::MemberRecord lapsed = before;
  input::SetSecurityLevel(lapsed, 10);
  input::ClearLapseBlock(lapsed);
  EXPECT_EQ(out.record.bytes, lapsed.bytes);
}

// --- Record numbers and failures -----------------------------------------------------------

TEST_F(VisitMemberTest, NoticesAreNamedAfterTheRecordCountedFromOne) {
  const Outcome out = RunVisit(testing_support::StandardSettings(),
                               MakeMember("BOB", 30, PackedDate(1994, 3, 1)), 11);
  EXPECT_TRUE(out.status.ok());
  EXPECT_TRUE(out.clr_notice);
  EXPECT_NE(out.bbs_text, "");
  EXPECT_FALSE(FileExists("11.CLR"));
  EXPECT_FALSE(FileExists("1.CLR"));
}

// The notices come last: a failed one is returned as it came, after the counter and the report
// line of the lapse. The lapse itself happened in the record in hand; the run will not write it
// back.
TEST_F(VisitMemberTest, AFailedNoticeIsReturnedAsItCame) {
  struct Case {
    const char* what;
    uint32_t expiry;
    base::Where where;
    bool lapse;
  };
  const Case cases[] = {
      {"the expired notice", PackedDate(1994, 3, 1), bulletins::kExpiredClrCreate, true},
      {"the warning notice", PackedDate(1994, 3, 20), bulletins::kWarningClrCreate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempBoard fresh;
    input::RunSettings settings = testing_support::StandardSettings();
    settings.output_dir = "NOSUCHDIR\\";
    const Outcome out = RunVisit(settings, MakeMember("BOB", 30, c.expiry));
    EXPECT_EQ(out.status.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(out.status.error, 3);
    EXPECT_EQ(out.status.where, c.where);
    EXPECT_EQ(out.state.expired_count, c.lapse ? 1 : 0);
    EXPECT_EQ(LapseLine(out.report) != std::string::npos, c.lapse);
  }
}

}  // namespace
}  // namespace run
