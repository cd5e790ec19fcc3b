// SPDX-License-Identifier: MIT
// The fault sweep: over a board where every rule fires, each kind of call the test build's switch
// can fail is failed at its first, second, third ... call until a run completes with no fault
// left to inject, and every run's whole outcome is checked against the run without faults: the
// error report and exit status, each record, the length and the tail of the member file, the
// report's lines and every notice. Where the failed call stands is read from the calls the run
// without faults made, so the checks hold however many calls of other kinds the program makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/terminal_run.h"

namespace {

using testing_support::Bytes;
using testing_support::IsPrefix;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ReadFile;
using testing_support::TempBoard;
using testing_support::WriteFile;

constexpr size_t kRecord = input::kRecordSize;
constexpr char kNote[] = "fault.note";
constexpr char kReport[] = "SUBSLOG.CLR";
constexpr char kSyncPlace[] = "0001:0011";
const Bytes kTail = "a partial record at the end of the file, never read or written";

struct Member {
  input::MemberRecord record;
  bool grant = false;
  bool lapse = false;
};

struct SweepBoard {
  const char* name;
  bool clears;     // the lapse block is cleared on a lapse
  int extra_free;  // more free grants, enough to carry the report past its buffer
};
void PrintTo(const SweepBoard& c, std::ostream* out) { *out << c.name; }

// Every rule on 22 December 2026 with the standard levels (10 lapsed, 20 free, warn 7 days,
// 100 exempt).
std::vector<Member> Members(const SweepBoard& board) {
  std::vector<Member> members = {
      {MakeMember("Gail Grant", 20, 0), true, false},
      {MakeMember("Larry Lapse", 60, PackedDate(2026, 12, 1)), false, true},
      {MakeMember("Wanda Warn", 60, PackedDate(2026, 12, 25)), false, false},
      {MakeMember("Ed Exempt", 100, PackedDate(2026, 1, 1)), false, false},
      {MakeMember("Al Lapsed Already", 10, PackedDate(2026, 1, 1)), false, false},
      {MakeMember("Una Untouched", 60, PackedDate(2027, 6, 1)), false, false},
      {MakeMember("Lou Low", 5, PackedDate(2026, 11, 1)), false, true},
      {MakeMember("Wes Warn", 61, PackedDate(2026, 12, 28)), false, false},
      {MakeMember("Lena Lapse Today", 61, PackedDate(2026, 12, 22)), false, true},
  };
  for (int i = 0; i < board.extra_free; ++i) {
    members.push_back({MakeMember("Free " + std::to_string(i), 20, 0), true, false});
  }
  members.push_back({MakeMember("Gus Grant Last", 20, 0), true, false});
  return members;
}

Bytes Config(const SweepBoard& board) {
  return testing_support::ConfigText({"10", "20 30", "7", "33 36 37", "255 250 100 99 90", ".\\",
                                      "SUBSLOG", board.clears ? "TRUE" : "True",
                                      "Renew now to keep your access.",
                                      "Your access has been lowered."});
}

// What a run left behind.
struct Outcome {
  testing_support::ProcessResult result;
  bool struck = false;
  std::vector<std::string> calls;  // "write member", one per call the switch saw
  Bytes members;
  std::map<std::string, Bytes> files;  // every other file but the inputs and the note
};

Outcome RunBoard(const SweepBoard& board, const std::string& fault) {
  TempBoard dir;
  std::vector<Member> members = Members(board);
  Bytes file;
  for (const Member& m : members) {
    file.append(reinterpret_cast<const char*>(m.record.bytes.data()), kRecord);
  }
  WriteFile("LKUSERS.DAT", file + kTail);
  WriteFile("LKEEP.CFG", Config(board));
  std::vector<std::string> args = {"--date=2026-12-22", "--times=10:00:00,10:00:07",
                                   std::string("--fault-note=") + kNote};
  if (!fault.empty()) args.push_back("--fault=" + fault);
  Outcome outcome;
  outcome.result = testing_support::RunOnTerminal(LAPSEKEEPER_VARIANT, args);
  std::istringstream note(ReadFile(kNote));
  std::string line;
  std::getline(note, line);
  outcome.struck = line == "struck";
  while (std::getline(note, line)) outcome.calls.push_back(line);
  outcome.files = testing_support::FilesUnder();
  outcome.members = outcome.files["LKUSERS.DAT"];
  outcome.files.erase("LKUSERS.DAT");
  outcome.files.erase("LKEEP.CFG");
  outcome.files.erase(kNote);
  return outcome;
}

// A kind of call to fail, how, and the error number the failure must end with.
struct SweepKind {
  const char* name;
  const char* call;
  const char* role;  // the files whose calls count
  const char* how;
  int error;
  size_t stored;  // bytes a failing member write stores
};
void PrintTo(const SweepKind& c, std::ostream* out) { *out << c.name; }

const SweepKind kKinds[] = {
    {"Open", "open", "any", "EIO", 162, 0},
    {"Create", "create", "any", "EIO", 162, 0},
    {"Read", "read", "any", "EIO", 161, 0},
    {"Write", "write", "any", "EIO", 160, 0},
    {"Seek", "seek", "any", "EIO", 162, 0},
    {"Size", "size", "any", "EIO", 162, 0},
    {"Close", "close", "any", "EIO", 160, 0},
    {"Lock", "lock", "any", "ENOLCK", 162, 0},
    {"Sync", "sync", "any", "EIO", 160, 0},
    {"ConsoleWrite", "write", "console", "EIO", 160, 0},
    {"ShortRead", "read", "member", "end:215", 100, 0},
    {"ShortWrite", "write", "any", "full:200", 101, kRecord - 200},
};

const SweepBoard kBoards[] = {{"Clearing", true, 70}, {"NotClearing", false, 0}};

bool Counts(const std::string& call_line, const SweepKind& kind) {
  const size_t space = call_line.find(' ');
  const std::string call = call_line.substr(0, space);
  const std::string role = call_line.substr(space + 1);
  if (call != kind.call) return false;
  if (std::string(kind.role) == "any") return role != "stream" && role != "console";
  return role == kind.role;
}

// Where a failure must be reported and what the closing line says of the step, written out here
// rather than taken from the program's own table of steps, so that a step reported at another
// step's location fails the sweep. In the words, {N} is the record in hand and {R} the record
// of the notice.
struct Place {
  const char* moment;  // the failed call and where the run stood, as Moments names it
  const char* where;
  const char* words;
};

const Place kPlaces[] = {
    {"write console before the inputs", "0001:0002", "clearing the console"},
    {"read settings", "0002:0001", "reading line 1 of the settings file LKEEP.CFG"},
    {"close settings", "0002:0100", "closing the settings file LKEEP.CFG"},
    {"write console before the count", "0001:0007", "showing the banner on the console"},
    {"size member", "0003:0001", "taking the length of the member file LKUSERS.DAT"},
    {"create report", "0005:0001", "creating the run report .\\SUBSLOG.CLR"},
    {"write console before the records", "0001:000A", "showing the counter labels on the console"},
    {"seek member to read", "0003:0003",
     "positioning at record {N} of the member file LKUSERS.DAT"},
    {"read member", "0003:0004", "reading record {N} of the member file LKUSERS.DAT"},
    {"write console for the countdown", "0001:000C", "showing the records to go on the console"},
    {"write console for a grant", "0004:0001", "showing the free grants on the console"},
    {"write console for a lapse", "0004:0002", "showing the lapses on the console"},
    {"write report for a grant", "0005:0003",
     "writing a free grant line of the run report .\\SUBSLOG.CLR"},
    {"write report for a lapse", "0005:0004",
     "writing a lapse line of the run report .\\SUBSLOG.CLR"},
    {"write report after the records", "0005:0005",
     "writing the totals of the run report .\\SUBSLOG.CLR"},
    {"create expired .CLR", "0006:0001", "creating the expired notice .\\{R}.CLR"},
    {"close expired .CLR", "0006:0003", "closing the expired notice .\\{R}.CLR"},
    {"create expired .BBS", "0006:0003", "creating the expired notice .\\{R}.BBS"},
    {"close expired .BBS", "0003:0005", "closing the expired notice .\\{R}.BBS"},
    {"create warning .CLR", "0007:0001", "creating the warning notice .\\{R}.CLR"},
    {"close warning .CLR", "0007:0003", "closing the warning notice .\\{R}.CLR"},
    {"create warning .BBS", "0007:0003", "creating the warning notice .\\{R}.BBS"},
    {"close warning .BBS", "0003:0005", "closing the warning notice .\\{R}.BBS"},
    {"seek member to write", "0003:0006",
     "positioning to write back record {N} of the member file LKUSERS.DAT"},
    {"write member", "0003:0007", "writing back record {N} of the member file LKUSERS.DAT"},
    {"close member", "0001:0010", "closing the member file LKUSERS.DAT"},
    {"close report", "0001:0010", "closing the run report .\\SUBSLOG.CLR"},
    {"write console after the records", "0001:0010", "showing the elapsed time on the console"},
    {"sync report", "0001:0011",
     "syncing to disk what the run wrote on the file system of the run report .\\SUBSLOG.CLR"},
};

void Replace(std::string& text, const std::string& placeholder, const std::string& by) {
  if (size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), by);
  }
}

std::vector<Bytes> SplitLines(const Bytes& text) {
  std::vector<Bytes> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    end = end == Bytes::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The run without faults, as the faulty runs are measured against it: the processed records, the
// report's lines, the notices in the order they are written (by record, .CLR first) and every
// call it made.
struct CleanRun {
  Outcome outcome;
  std::vector<Member> members;
  Bytes original;
  std::vector<Bytes> report_lines;
  size_t header_lines = 0;
  std::vector<std::string> notices;

  // The report's text up to the records before `record`, and of `record` itself `own` of its
  // lines.
  Bytes ReportUpTo(size_t record, size_t own) const {
    size_t count = header_lines;
    for (size_t i = 0; i < record; ++i) {
      count += size_t{members[i].grant} + size_t{members[i].lapse};
    }
    Bytes text;
    for (size_t i = 0; i < count + own; ++i) text += report_lines[i];
    return text;
  }
};

void TakeCleanRun(const SweepBoard& board, CleanRun* clean) {
  clean->outcome = RunBoard(board, "");
  clean->members = Members(board);
  const Outcome& run = clean->outcome;
  ASSERT_EQ(run.result.exit_status, 0) << run.result.out;
  ASSERT_FALSE(run.struck);
  for (const Member& m : clean->members) {
    clean->original.append(reinterpret_cast<const char*>(m.record.bytes.data()), kRecord);
  }
  clean->original += kTail;
  ASSERT_EQ(run.members.size(), clean->original.size());
  clean->report_lines = SplitLines(run.files.at(kReport));
  size_t events = 0;
  for (const Member& m : clean->members) events += size_t{m.grant} + size_t{m.lapse};
  const size_t footer_lines = 4;
  ASSERT_GE(clean->report_lines.size(), events + footer_lines);
  clean->header_lines = clean->report_lines.size() - events - footer_lines;
  for (size_t i = 0; i < clean->members.size(); ++i) {
    for (const char* ext : {".CLR", ".BBS"}) {
      std::string name = std::to_string(i + 1) + ext;
      if (run.files.count(name) != 0) clean->notices.push_back(name);
    }
  }
  ASSERT_EQ(run.files.size(), clean->notices.size() + 1);
  if (board.extra_free > 0) {
    ASSERT_GT(run.files.at(kReport).size(), size_t{4096}) << "the report is written out mid-run";
  }
}

// Where the failed call stands in the run without faults, and how far that run had come.
struct FaultPoint {
  size_t at = 0;       // its place among the calls
  std::string failed;  // the call line, "write member"
  size_t reads = 0;    // member reads before it
  size_t writes = 0;   // member writes before it
  size_t notice_creates = 0;
  bool report_created = false;
  bool in_hand = false;  // a record was read and not yet written back
};

void Locate(const CleanRun& clean, const SweepKind& kind, int n, const Outcome& got,
            FaultPoint* point) {
  const std::vector<std::string>& calls = clean.outcome.calls;
  size_t at = 0;
  for (int seen = 0; at < calls.size(); ++at) {
    if (Counts(calls[at], kind) && ++seen == n) break;
  }
  ASSERT_LT(at, calls.size()) << "a call the run without faults never made";
  ASSERT_GE(got.calls.size(), at + 1);
  const auto end = static_cast<long>(at) + 1;
  ASSERT_EQ(std::vector<std::string>(got.calls.begin(), got.calls.begin() + end),
            std::vector<std::string>(calls.begin(), calls.begin() + end))
      << "the run went its own way before the fault";
  point->at = at;
  point->failed = calls[at];
  for (size_t i = 0; i < at; ++i) {
    // The member read before the report is made looks at the file's head (is it text?): no
    // record comes into hand by it.
    point->reads += calls[i] == "read member" && point->report_created;
    point->writes += calls[i] == "write member";
    point->notice_creates += calls[i] == "create notice";
    point->report_created = point->report_created || calls[i] == "create report";
  }
  point->in_hand = point->reads > point->writes;
}

// The moments of kPlaces a failure of the call at `point` may stand for, by this test's own account
// of the run: the call, and where among the run's other calls it came. A console write during a
// record is one of that record's counters, sent when the terminal's frame is due.
std::vector<std::string> Moments(const CleanRun& clean, const FaultPoint& point) {
  const std::vector<std::string>& calls = clean.outcome.calls;
  const auto before = [&](const std::string& call) {
    return std::find(calls.begin(), calls.begin() + static_cast<long>(point.at), call) !=
           calls.begin() + static_cast<long>(point.at);
  };
  const std::string& failed = point.failed;
  const Member* in_hand = point.in_hand ? &clean.members[point.writes] : nullptr;
  if (failed == "write console") {
    if (!before("open member")) return {"write console before the inputs"};
    if (!before("size member")) return {"write console before the count"};
    // The read of the file's head, before the report is made, brings no record into hand.
    if (point.reads == 0) return {"write console before the records"};
    if (before("close report")) return {"write console after the records"};
    std::vector<std::string> moments = {"write console for the countdown"};
    if (in_hand != nullptr && in_hand->grant) moments.push_back("write console for a grant");
    if (in_hand != nullptr && in_hand->lapse) moments.push_back("write console for a lapse");
    return moments;
  }
  if (failed == "seek member") {
    return {point.in_hand ? "seek member to write" : "seek member to read"};
  }
  if (failed == "write report") {
    // The report's last write is its closing's.
    if (point.at + 1 < calls.size() && calls[point.at + 1] == "close report") {
      return {"close report"};
    }
    if (in_hand == nullptr) return {"write report after the records"};
    return {in_hand->lapse ? "write report for a lapse" : "write report for a grant"};
  }
  if (failed == "create notice" || failed == "write notice" || failed == "close notice") {
    // A notice's one write is its closing's.
    const bool create = failed == "create notice";
    const std::string& name = clean.notices[point.notice_creates - (create ? 0 : 1)];
    const Member& member = clean.members[std::stoul(name) - 1];
    const std::string ext = name.substr(name.find('.'));
    return {std::string(create ? "create " : "close ") + (member.lapse ? "expired " : "warning ") +
            ext};
  }
  return {failed};
}

// A run that completed although a call failed: only a console write after the run may do that
// (the writes that give the shell its colours back, and the program's own line).
void ExpectFailedOnlyAfterTheRun(const CleanRun& clean, const FaultPoint& point,
                                 const Outcome& got) {
  const std::vector<std::string>& calls = clean.outcome.calls;
  bool after_the_run = point.failed == "write console";
  for (size_t i = point.at + 1; i < calls.size(); ++i) {
    if (calls[i] != "write console") after_the_run = false;
  }
  EXPECT_TRUE(after_the_run) << point.failed << " failed unseen";
  EXPECT_EQ(got.members, clean.outcome.members);
  EXPECT_EQ(got.files, clean.outcome.files);
}

// The member file: length and tail always; the records before the one in hand processed, the
// one in hand as read unless its own write stored a prefix, the rest as read.
void ExpectMembers(const CleanRun& clean, const SweepKind& kind, const FaultPoint& point,
                   const Outcome& got) {
  const size_t count = clean.members.size();
  ASSERT_EQ(got.members.size(), clean.original.size());
  EXPECT_EQ(got.members.substr(count * kRecord), kTail);
  for (size_t i = 0; i < count; ++i) {
    Bytes expected = clean.original.substr(i * kRecord, kRecord);
    if (i < point.writes) {
      expected = clean.outcome.members.substr(i * kRecord, kRecord);
    } else if (i == point.writes && point.in_hand && point.failed == "write member") {
      expected.replace(0, kind.stored, clean.outcome.members.substr(i * kRecord, kind.stored));
    }
    EXPECT_EQ(got.members.substr(i * kRecord, kRecord), expected) << "record " << i;
  }
}

// A failed open of an input: its stop, with nothing written.
void ExpectStop(const SweepKind& kind, const FaultPoint& point, const Outcome& got) {
  EXPECT_EQ(got.result.exit_status, kind.error);
  EXPECT_EQ(got.result.out, "");
  EXPECT_NE(got.result.err.find(point.failed == "open settings" ? "LKEEP.CFG not found!"
                                                                : "LKUSERS.DAT not found!"),
            std::string::npos);
  EXPECT_TRUE(got.files.empty());
}

// The run-time error report with the kind's error, at the place kPlaces gives the failed call,
// and the closing line's words for it; sets `*place` to the place reported.
void ExpectErrorReport(const CleanRun& clean, const SweepKind& kind, const FaultPoint& point,
                       const Outcome& got, std::string* place) {
  char where[10] = "";
  unsigned error = 0;
  ASSERT_EQ(std::sscanf(got.result.out.c_str(), "Runtime error %3u at %9[0-9A-F:].", &error, where),
            2)
      << got.result.out;
  EXPECT_EQ(static_cast<int>(error), kind.error);
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %s.\r\n", kind.error, where);
  EXPECT_EQ(got.result.out, report);
  EXPECT_EQ(got.result.exit_status, kind.error);
  std::vector<const Place*> expected;
  for (const std::string& moment : Moments(clean, point)) {
    const Place* row = std::find_if(std::begin(kPlaces), std::end(kPlaces),
                                    [&](const Place& p) { return moment == p.moment; });
    ASSERT_NE(row, std::end(kPlaces)) << "no place for " << moment;
    expected.push_back(row);
  }
  const auto reported = std::find_if(expected.begin(), expected.end(), [&](const Place* p) {
    return std::string(p->where) == where;
  });
  ASSERT_TRUE(reported != expected.end())
      << point.failed << " reported at " << where << ", not at " << expected.front()->where << " ("
      << expected.front()->moment << ")";
  std::string words = (*reported)->words;
  Replace(words, "{N}", std::to_string(point.writes + 1));
  if (point.notice_creates > 0 || point.failed == "create notice") {
    const std::string& name =
        clean.notices[point.notice_creates - (point.failed == "create notice" ? 0 : 1)];
    Replace(words, "{R}", name.substr(0, name.find('.')));
  }
  EXPECT_TRUE(got.result.err.find(") " + words) != std::string::npos)
      << "the closing line should name " << words << ":\n"
      << got.result.err;
  // The sync comes after the elapsed time, all else before it.
  EXPECT_EQ(got.result.err.find("Took") != std::string::npos, std::string(where) == kSyncPlace)
      << "the elapsed time is shown only before the sync";
  *place = where;
}

// The report: exactly the lines written before the failure; only a failure of its own writing
// leaves a shorter prefix.
void ExpectReport(const CleanRun& clean, const FaultPoint& point, const std::string& place,
                  const Outcome& got) {
  if (!point.report_created) {
    EXPECT_EQ(got.files.count(kReport), 0u);
    return;
  }
  const size_t w = point.writes;
  Bytes expected;
  if (place == "0001:0010" || place == kSyncPlace) {
    expected = clean.outcome.files.at(kReport);
  } else if (!point.in_hand || place == "0001:000C" || place == "0004:0001" ||
             place == "0005:0003") {
    expected = clean.ReportUpTo(w, 0);
  } else if (place == "0004:0002" || place == "0005:0004") {
    expected = clean.ReportUpTo(w, size_t{clean.members[w].grant});
  } else {
    expected = clean.ReportUpTo(w, size_t{clean.members[w].grant} + size_t{clean.members[w].lapse});
  }
  ASSERT_EQ(got.files.count(kReport), 1u);
  const Bytes& now = got.files.at(kReport);
  if (point.failed == "write report") {
    EXPECT_TRUE(IsPrefix(now, expected)) << now.size() << " of " << expected.size();
  } else {
    EXPECT_EQ(now, expected);
  }
}

// The notices: those written before the failure whole, the one it hit cut at most, and after a
// .CLR notice's failed closing the .BBS twin the pending rule lets be created, empty.
void ExpectNotices(const CleanRun& clean, const FaultPoint& point, const Outcome& got) {
  std::map<std::string, Bytes> expected;
  if (got.files.count(kReport) != 0) expected[kReport] = got.files.at(kReport);
  for (size_t i = 0; i < point.notice_creates; ++i) {
    expected[clean.notices[i]] = clean.outcome.files.at(clean.notices[i]);
  }
  if (point.failed == "write notice" || point.failed == "close notice") {
    const std::string& hit = clean.notices[point.notice_creates - 1];
    ASSERT_EQ(got.files.count(hit), 1u) << hit;
    EXPECT_TRUE(IsPrefix(got.files.at(hit), clean.outcome.files.at(hit))) << hit;
    expected[hit] = got.files.at(hit);
    if (hit.find(".CLR") != std::string::npos) expected[clean.notices[point.notice_creates]] = "";
  }
  EXPECT_EQ(got.files, expected);
}

class FaultSweep : public ::testing::TestWithParam<std::tuple<SweepBoard, SweepKind>> {};

TEST_P(FaultSweep, EveryFaultPointEndsAsSpecified) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const SweepBoard& board = std::get<0>(GetParam());
  const SweepKind& kind = std::get<1>(GetParam());
  CleanRun clean;
  ASSERT_NO_FATAL_FAILURE(TakeCleanRun(board, &clean));

  int points = 0;
  int after_run = 0;
  for (int n = 1;; ++n) {
    const std::string fault =
        std::string(kind.call) + ":" + kind.role + ":" + std::to_string(n) + ":" + kind.how;
    SCOPED_TRACE(fault);
    const Outcome got = RunBoard(board, fault);
    if (!got.struck) {
      // No call left to fail: the run is the run without faults.
      EXPECT_EQ(got.result.exit_status, 0);
      EXPECT_EQ(got.members, clean.outcome.members);
      EXPECT_EQ(got.files, clean.outcome.files);
      break;
    }
    ++points;
    ASSERT_LT(n, 2000) << "the sweep does not end";
    FaultPoint point;
    ASSERT_NO_FATAL_FAILURE(Locate(clean, kind, n, got, &point));
    if (got.result.exit_status == 0) {
      ExpectFailedOnlyAfterTheRun(clean, point, got);
      ++after_run;
      continue;
    }
    ExpectMembers(clean, kind, point, got);
    if (point.failed == "open member" || point.failed == "lock member" ||
        point.failed == "open settings") {
      ExpectStop(kind, point, got);
      continue;
    }
    std::string place;
    ASSERT_NO_FATAL_FAILURE(ExpectErrorReport(clean, kind, point, got, &place));
    if (place == "0001:0010" || place == kSyncPlace) {
      EXPECT_EQ(point.writes, clean.members.size())
          << "a failure after the loop leaves every record processed";
    }
    ExpectReport(clean, point, place, got);
    ExpectNotices(clean, point, got);
  }
  std::printf("[ sweep    ] %s %s: %d fault points, %d of them after the run\n", board.name,
              kind.name, points, after_run);
  EXPECT_GT(points, 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, FaultSweep,
                         ::testing::Combine(::testing::ValuesIn(kBoards),
                                            ::testing::ValuesIn(kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<SweepBoard, SweepKind>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  std::get<1>(p.param).name;
                         });

}  // namespace
