// The fault sweep: over a board where every rule fires, each kind of call the test build's switch
// can fail is failed at its first, second, third ... call until a run completes with no fault
// left to inject, and every run's whole outcome is checked against the run without faults: the
// error report and exit status, each record, the length and the tail of the member file, the
// report's lines and every notice. Where the failed call stands is read from the calls the run
// without faults made, so the checks hold however many calls of other kinds the program makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/steps.h"
#include "support/board.h"
#include "support/terminal_run.h"

namespace {

using testing_support::Bytes;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ReadFile;
using testing_support::TempBoard;
using testing_support::WriteFile;

constexpr size_t kRecord = input::kRecordSize;
constexpr char kNote[] = "fault.note";
constexpr char kReport[] = "SUBSLOG.CLR";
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
  outcome.members = ReadFile("LKUSERS.DAT");
  for (const std::string& name : testing_support::ListDir()) {
    if (name != "LKUSERS.DAT" && name != "LKEEP.CFG" && name != kNote) {
      outcome.files[name] = ReadFile(name);
    }
  }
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

// The files of a role of the fault switch ("member", "notice").
base::Roles RolesOf(const std::string& role) {
  using platform::FileRole;
  if (role == "member") return base::RoleBit(FileRole::kMemberFile);
  if (role == "settings") return base::RoleBit(FileRole::kSettingsFile);
  if (role == "report") return base::RoleBit(FileRole::kReport);
  if (role == "notice") {
    return base::RoleBit(FileRole::kExpiredNotice) | base::RoleBit(FileRole::kWarningNotice);
  }
  return 0;
}

// The places a failure of this call ("write report") may be reported at, from the program's
// table of steps: a step of its kind on a file of its role, or for a closing, and for a write to
// a text file that its buffer keeps until the closing, the step that tests that closing.
std::set<std::string> PlacesFor(const std::string& call_line) {
  const size_t space = call_line.find(' ');
  const std::string call = call_line.substr(0, space);
  const std::string role = call_line.substr(space + 1);
  const base::Roles roles = RolesOf(role);
  const bool buffered = role == "report" || role == "notice";
  std::set<std::string> places;
  for (const base::Step& step : base::Steps()) {
    const bool own = role == "console" ? step.call == "console"
                                       : step.call == call && (roles & base::RoleBit(step.role));
    const bool closing =
        (call == "close" || (call == "write" && buffered)) && (roles & step.closings) != 0;
    if (!own && !closing) continue;
    const auto where = static_cast<uint32_t>(step.where);
    char place[10];
    std::snprintf(place, sizeof place, "%04X:%04X", where >> 16, where & 0xFFFF);
    places.insert(place);
  }
  return places;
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

bool IsPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

class FaultSweep : public ::testing::TestWithParam<std::tuple<SweepBoard, SweepKind>> {};

TEST_P(FaultSweep, EveryFaultPointEndsAsSpecified) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const SweepBoard& board = std::get<0>(GetParam());
  const SweepKind& kind = std::get<1>(GetParam());
  const std::vector<Member> members = Members(board);
  const Outcome clean = RunBoard(board, "");
  ASSERT_EQ(clean.result.exit_status, 0) << clean.result.out;
  ASSERT_FALSE(clean.struck);

  // The run without faults: the processed records, the report's parts, the notices in the order
  // they are written (by record, .CLR first).
  const Bytes processed = clean.members;
  ASSERT_EQ(processed.size(), members.size() * kRecord + kTail.size());
  Bytes original;
  for (const Member& m : members) {
    original.append(reinterpret_cast<const char*>(m.record.bytes.data()), kRecord);
  }
  original += kTail;
  const std::vector<Bytes> report_lines = SplitLines(clean.files.at(kReport));
  size_t events = 0;
  for (const Member& m : members) events += size_t{m.grant} + size_t{m.lapse};
  const size_t footer_lines = 4;
  ASSERT_EQ(report_lines.size() >= events + footer_lines, true);
  const size_t header_lines = report_lines.size() - events - footer_lines;
  std::vector<std::string> notices;
  for (size_t i = 0; i < members.size(); ++i) {
    for (const char* ext : {".CLR", ".BBS"}) {
      std::string name = std::to_string(i + 1) + ext;
      if (clean.files.count(name) != 0) notices.push_back(name);
    }
  }
  ASSERT_EQ(clean.files.size(), notices.size() + 1);
  if (board.extra_free > 0) {
    ASSERT_GT(clean.files.at(kReport).size(), size_t{4096}) << "the report is written out mid-run";
  }

  // Report text: the header, the event lines of the records before `record`, and of `record`
  // itself `own` of its lines.
  auto report_upto = [&](size_t record, size_t own) {
    size_t count = header_lines;
    for (size_t i = 0; i < record; ++i)
      count += size_t{members[i].grant} + size_t{members[i].lapse};
    Bytes text;
    for (size_t i = 0; i < count + own; ++i) text += report_lines[i];
    return text;
  };

  int points = 0;
  int after_run = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(std::string(kind.call) + ":" + kind.role + ":" + std::to_string(n) + ":" +
                 kind.how);
    const std::string fault =
        std::string(kind.call) + ":" + kind.role + ":" + std::to_string(n) + ":" + kind.how;
    const Outcome got = RunBoard(board, fault);
    if (!got.struck) {
      // No call left to fail: the run is the run without faults.
      EXPECT_EQ(got.result.exit_status, 0);
      EXPECT_EQ(got.members, clean.members);
      EXPECT_EQ(got.files, clean.files);
      break;
    }
    ++points;
    ASSERT_LT(n, 2000) << "the sweep does not end";

    // Where the failed call stands in the run without faults, and what came before it.
    size_t at = 0;
    for (int seen = 0; at < clean.calls.size(); ++at) {
      if (Counts(clean.calls[at], kind) && ++seen == n) break;
    }
    ASSERT_LT(at, clean.calls.size()) << "a call the run without faults never made";
    ASSERT_GE(got.calls.size(), at + 1);
    ASSERT_EQ(
        std::vector<std::string>(got.calls.begin(), got.calls.begin() + static_cast<long>(at) + 1),
        std::vector<std::string>(clean.calls.begin(),
                                 clean.calls.begin() + static_cast<long>(at) + 1))
        << "the run went its own way before the fault";
    const std::string failed = clean.calls[at];
    size_t reads = 0, writes = 0, notice_creates = 0;
    bool report_created = false;
    for (size_t i = 0; i < at; ++i) {
      reads += clean.calls[i] == "read member";
      writes += clean.calls[i] == "write member";
      notice_creates += clean.calls[i] == "create notice";
      report_created = report_created || clean.calls[i] == "create report";
    }
    const bool in_hand = reads > writes;

    // The writes after the run, which give the shell its colours back and then the program's
    // own line, have no run left to fail.
    if (got.result.exit_status == 0) {
      bool after_the_run = failed == "write console";
      for (size_t i = at + 1; i < clean.calls.size(); ++i) {
        if (clean.calls[i] != "write console") after_the_run = false;
      }
      EXPECT_TRUE(after_the_run) << failed << " failed unseen";
      EXPECT_EQ(got.members, clean.members);
      EXPECT_EQ(got.files, clean.files);
      ++after_run;
      continue;
    }

    // The member file: length and tail always; the records before the one in hand processed,
    // the one in hand as read unless its own write stored a prefix, the rest as read.
    ASSERT_EQ(got.members.size(), original.size());
    EXPECT_EQ(got.members.substr(members.size() * kRecord), kTail);
    for (size_t i = 0; i < members.size(); ++i) {
      const Bytes now = got.members.substr(i * kRecord, kRecord);
      Bytes expected = original.substr(i * kRecord, kRecord);
      if (i < writes) {
        expected = processed.substr(i * kRecord, kRecord);
      } else if (i == writes && in_hand && failed == "write member") {
        expected.replace(0, kind.stored, processed.substr(i * kRecord, kind.stored));
      }
      EXPECT_EQ(now, expected) << "record " << i;
    }

    if (failed == "open member" || failed == "lock member" || failed == "open settings") {
      EXPECT_EQ(got.result.exit_status, kind.error);
      EXPECT_EQ(got.result.out, "");
      EXPECT_NE(got.result.err.find(failed == "open settings" ? "LKEEP.CFG not found!"
                                                              : "LKUSERS.DAT not found!"),
                std::string::npos);
      EXPECT_TRUE(got.files.empty());
      continue;
    }
    char report[64];
    char place[10] = "";
    unsigned error = 0;
    ASSERT_EQ(
        std::sscanf(got.result.out.c_str(), "Runtime error %3u at %9[0-9A-F:].", &error, place), 2)
        << got.result.out;
    EXPECT_EQ(static_cast<int>(error), kind.error);
    std::snprintf(report, sizeof report, "Runtime error %03d at %s.\r\n", kind.error, place);
    EXPECT_EQ(got.result.out, report);
    EXPECT_EQ(got.result.exit_status, kind.error);
    const std::set<std::string> places = PlacesFor(failed);
    EXPECT_EQ(places.count(place), 1u) << failed << " reported at " << place;
    EXPECT_EQ(got.result.err.find("Took"), std::string::npos) << "the elapsed time is not shown";
    const std::string where = place;
    if (where == "0001:0010") {
      EXPECT_EQ(writes, members.size()) << "a failure after the loop leaves every record processed";
    }

    // The report: exactly the lines written before the failure; only a failure of its own
    // writing leaves a shorter prefix.
    if (!report_created) {
      EXPECT_EQ(got.files.count(kReport), 0u);
    } else {
      Bytes expected;
      if (where == "0001:0010") {
        expected = clean.files.at(kReport);
      } else if (!in_hand) {
        expected = report_upto(writes, 0);
      } else if (where == "0001:000C" || where == "0004:0001" || where == "0005:0003") {
        expected = report_upto(writes, 0);
      } else if (where == "0004:0002" || where == "0005:0004") {
        expected = report_upto(writes, size_t{members[writes].grant});
      } else {
        expected =
            report_upto(writes, size_t{members[writes].grant} + size_t{members[writes].lapse});
      }
      ASSERT_EQ(got.files.count(kReport), 1u);
      const Bytes& now = got.files.at(kReport);
      if (failed == "write report") {
        EXPECT_TRUE(IsPrefix(now, expected)) << now.size() << " of " << expected.size();
      } else {
        EXPECT_EQ(now, expected);
      }
    }

    // The notices: those written before the failure whole, the one it hit cut at most, and after
    // a .CLR notice's failed closing the .BBS twin the pending rule lets be created, empty.
    std::map<std::string, Bytes> expected_files;
    if (got.files.count(kReport) != 0) expected_files[kReport] = got.files.at(kReport);
    for (size_t i = 0; i < notice_creates; ++i)
      expected_files[notices[i]] = clean.files.at(notices[i]);
    const bool notice_hit = failed == "write notice" || failed == "close notice";
    if (notice_hit) {
      const std::string& hit = notices[notice_creates - 1];
      ASSERT_EQ(got.files.count(hit), 1u) << hit;
      EXPECT_TRUE(IsPrefix(got.files.at(hit), clean.files.at(hit))) << hit;
      expected_files[hit] = got.files.at(hit);
      if (hit.find(".CLR") != std::string::npos) expected_files[notices[notice_creates]] = "";
    }
    EXPECT_EQ(got.files, expected_files);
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
