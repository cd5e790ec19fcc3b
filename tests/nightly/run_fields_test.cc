// SPDX-License-Identifier: MIT
// Undoing and finishing a night field by field: for each of the run's fields, what the member
// file holds afterwards from its copies and what the board did since.
#include "nightly/run_fields.h"

#include <gtest/gtest.h>

#include "input/member_record.h"

namespace {

using nightly::FieldPlan;

// A member file of `records` records named A, B, ..., every byte of record r the value r.
std::string Members(size_t records) {
  std::string file;
  for (size_t r = 0; r < records; ++r) {
    std::string record(input::kRecordSize, static_cast<char>(r));
    record[0] = 1;
    record[1] = static_cast<char>('A' + r);
    file += record;
  }
  return file;
}

void Set(std::string& file, size_t record, size_t offset, std::string_view bytes) {
  file.replace(record * input::kRecordSize + offset, bytes.size(), bytes);
}

std::string Applied(std::string file, const FieldPlan& plan) {
  for (const nightly::FieldWrite& write : plan.writes) {
    file.replace(write.offset, write.bytes.size(), write.bytes);
  }
  return file;
}

constexpr size_t kLevel = input::MemberRecord::kSecurityLevelOffset;
constexpr size_t kEnd = input::MemberRecord::kExpiryOffset;
constexpr size_t kBlock = input::MemberRecord::kLapseBlockOffset;

TEST(RunFields, UndoPutsBackWhatStillHoldsTheNightsValueAndKeepsTheBoardsChanges) {
  const std::string before = Members(3);
  std::string after = before;
  Set(after, 0, kLevel, std::string("\x0A\x00", 2));  // A lapsed: level and block
  Set(after, 0, kBlock, std::string(8, '\0'));
  Set(after, 1, kEnd, std::string("\x00\x00\x21\x5E", 4));              // B granted an end date
  std::string now = after + Members(4).substr(3 * input::kRecordSize);  // a member added
  Set(now, 0, kLevel, std::string("\x1E\x00", 2));  // the board raised A's level since
  Set(now, 0, 200, "changed by a logon");           // and another field of A's
  Set(now, 2, kLevel, std::string("\x63\x00", 2));  // and C's, which the night left alone

  const FieldPlan plan = nightly::PlanUndo(before, after, now);
  std::string expected = now;
  Set(expected, 0, kBlock, before.substr(kBlock, 8));
  Set(expected, 1, kEnd, before.substr(input::kRecordSize + kEnd, 4));
  EXPECT_EQ(Applied(now, plan), expected);
  ASSERT_EQ(plan.kept.size(), 1u);
  EXPECT_EQ(plan.kept[0].record, 1);
  EXPECT_EQ(plan.kept[0].name, "A");
  EXPECT_EQ(plan.kept[0].field, nightly::RunField::kSecurityLevel);
  EXPECT_EQ(plan.kept[0].value, "30");

  // Once put back, a second undo finds nothing to do and nothing to name but the kept field.
  const FieldPlan again = nightly::PlanUndo(before, after, Applied(now, plan));
  EXPECT_TRUE(again.writes.empty());
  EXPECT_EQ(again.kept.size(), 1u);
}

TEST(RunFields, FinishGivesTheWholeNightWhereverTheBoardLeftTheField) {
  const std::string before = Members(4);
  std::string whole = before;
  for (size_t r = 0; r < 4; ++r) {
    Set(whole, r, kLevel, std::string("\x0A\x00", 2));
    Set(whole, r, kEnd, std::string("\x00\x00\x21\x5E", 4));
  }
  // The cut night reached record 0 and half of record 1; record 2 came back from the copy from
  // before; the board then changed record 3's end date and added a member.
  std::string now = before;
  Set(now, 0, kLevel, std::string("\x0A\x00", 2));
  Set(now, 0, kEnd, std::string("\x00\x00\x21\x5E", 4));
  Set(now, 1, kLevel, std::string("\x0A\x00", 2));
  Set(now, 3, kEnd, std::string("\x00\x00\x41\x5E", 4));
  now += Members(5).substr(4 * input::kRecordSize);

  const FieldPlan plan = nightly::PlanFinish(before, whole, now);
  std::string expected = whole + Members(5).substr(4 * input::kRecordSize);
  Set(expected, 3, kEnd, std::string("\x00\x00\x41\x5E", 4));
  EXPECT_EQ(Applied(now, plan), expected);
  ASSERT_EQ(plan.kept.size(), 1u);
  EXPECT_EQ(plan.kept[0].record, 4);
  EXPECT_EQ(plan.kept[0].field, nightly::RunField::kEndDate);
  EXPECT_EQ(plan.kept[0].value, "2027-02-01");
}

TEST(RunFields, FinishGivesTheWholeNightToAFieldAPowerCutToreAcrossPages) {
  // Record 1495's level lies across the file's 4 KiB boundary at 115 * 4096: its first byte on one
  // page, its second on the next, which a cut keeps or loses each on its own.
  constexpr size_t kRecord = 1495;
  static_assert((kRecord * input::kRecordSize + kLevel) / 4096 !=
                (kRecord * input::kRecordSize + kLevel + 1) / 4096);
  const std::string before = Members(kRecord + 1);
  std::string whole = before;
  Set(whole, kRecord, kLevel, std::string("\x0A\x00", 2));
  const std::string was = before.substr(kRecord * input::kRecordSize + kLevel, 2);
  const struct {
    std::string now;  // the level's two bytes
    bool finished;
  } cases[] = {
      {std::string("\x0A") + was[1], true},               // the first page kept, not the second
      {was.substr(0, 1) + std::string("\x00", 1), true},  // the second kept, not the first
      {std::string("\x0A\x01", 2), false},  // a value of the board's, in part the night's
      {std::string("\x63\x00", 2), false},
  };
  for (const auto& c : cases) {
    std::string now = before;
    Set(now, kRecord, kLevel, c.now);
    const FieldPlan plan = nightly::PlanFinish(before, whole, now);
    EXPECT_EQ(Applied(now, plan), c.finished ? whole : now) << c.finished;
    EXPECT_EQ(plan.kept.size(), c.finished ? 0u : 1u);
  }
}

TEST(RunFields, UndoPutsBackAFieldAPowerCutToreInAnEarlierUndo) {
  // The night lapsed record 1495, whose level lies across a 4 KiB boundary; an undo's write of the
  // level from before reached one page of two before the cut.
  constexpr size_t kRecord = 1495;
  const std::string before = Members(kRecord + 1);
  std::string after = before;
  Set(after, kRecord, kLevel, std::string("\x0A\x00", 2));
  const std::string was = before.substr(kRecord * input::kRecordSize + kLevel, 2);
  const struct {
    std::string now;  // the level's two bytes
    bool undone;
  } cases[] = {
      {was.substr(0, 1) + std::string("\x00", 1), true},  // the first page written, not the second
      {std::string("\x0A") + was[1], true},               // the second written, not the first
      {std::string("\x0A\x01", 2), false},  // a value of the board's, in part the night's
  };
  for (const auto& c : cases) {
    std::string now = before;
    Set(now, kRecord, kLevel, c.now);
    const FieldPlan plan = nightly::PlanUndo(before, after, now);
    EXPECT_EQ(Applied(now, plan), c.undone ? before : now) << c.undone;
    EXPECT_EQ(plan.kept.size(), c.undone ? 0u : 1u);
  }
}

}  // namespace
