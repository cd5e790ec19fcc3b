// SPDX-License-Identifier: MIT
// A power cut at any point of a night, built from the recording disk's log of the run's writes and
// syncs: once the run has completed, nothing it wrote may be lost, whichever of the pages written
// since an earlier sync the cut keeps. The log holds what the run did only if every call the run
// makes on its files is one on its disk: the recording disk sees each read, seek and append too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/member_record.h"
#include "run/run_sequence.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"
#include "support/recording_disk.h"

namespace {

using testing_support::DiskCall;
using testing_support::DiskEvent;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::PowerCutFiles;
using testing_support::RecordingDisk;

// 60 records on 22 December 2026, over several pages of the member file: grants, lapses (notices),
// warnings (notices) and quiet members in turn.
std::vector<input::MemberRecord> Board() {
  std::vector<input::MemberRecord> members;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "Member " + std::to_string(i + 1);
    switch (i % 4) {
      case 0:
        members.push_back(MakeMember(name, 20, 0));  // granted
        break;
      case 1:
        members.push_back(MakeMember(name, 50, PackedDate(2026, 12, 1)));  // lapsed
        break;
      case 2:
        members.push_back(MakeMember(name, 50, PackedDate(2026, 12, 25)));  // warned
        break;
      default:
        members.push_back(MakeMember(name, 50, PackedDate(2027, 6, 1)));
    }
  }
  return members;
}

class PowerCutTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::SetFakeDate({2026, 12, 22});
    testing_support::SetFakeTimes({{3, 0, 0, 0}, {3, 0, 1, 0}});
    testing_support::WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(Board()));
    testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    before_ = testing_support::FilesUnder();
    const run::RunOutcome outcome = testing_support::RunInProcess(&disk_);
    ASSERT_TRUE(outcome.status.ok()) << static_cast<int>(outcome.status.error);
    completed_ = testing_support::FilesUnder();
  }

  // Where in the log the first write to `file` is.
  size_t FirstWriteTo(const std::string& file) const {
    const std::vector<DiskEvent>& events = disk_.events();
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].kind == DiskEvent::Kind::kWrite && events[i].file == file) return i;
    }
    return events.size();
  }

  // The completed night's files, as the power cut's map holds them.
  PowerCutFiles Completed(const PowerCutFiles& like) const {
    PowerCutFiles files;
    for (const auto& [name, bytes] : like) {
      const auto found = completed_.find(name);
      files[name] = found == completed_.end() ? std::nullopt : std::optional(found->second);
    }
    return files;
  }

  testing_support::TempBoard board_;
  RecordingDisk disk_;
  std::map<std::string, testing_support::Bytes> before_;
  std::map<std::string, testing_support::Bytes> completed_;
};

TEST_F(PowerCutTest, AfterCompletedNothingIsLostWhicheverPagesACutKeeps) {
  const std::vector<size_t> syncs = disk_.SyncPoints();
  ASSERT_FALSE(syncs.empty());
  const size_t end = disk_.events().size();
  EXPECT_EQ(syncs.back(), end - 1) << "the sync is the run's last call on its disk";
  ASSERT_GT(completed_.size(), 30u) << "the member file, the report and the notices";

  // Every page written, whether a cut keeps it or not, is on disk after the sync.
  const testing_support::PagesKept ways[] = {
      [](const std::string&, uint32_t) { return false; },
      [](const std::string&, uint32_t) { return true; },
      [](const std::string& file, uint32_t page) { return (page + file.size()) % 2 == 0; },
  };
  for (const auto& kept : ways) {
    const PowerCutFiles cut = disk_.PowerCut(end, kept);
    EXPECT_EQ(cut, Completed(cut));
  }
}

TEST_F(PowerCutTest, TheRecorderBuildsTheStatesBetweenTheSyncs) {
  // Before the sync nothing the run wrote is sure to be there: a cut that keeps no unsynced page
  // leaves the board as it was, and one that keeps them all leaves what was written so far.
  const size_t first_write_back = FirstWriteTo("LKUSERS.DAT");
  const size_t sync = disk_.SyncPoints().back();
  ASSERT_LT(first_write_back, sync);
  for (const size_t point : {first_write_back, (first_write_back + sync) / 2, sync}) {
    SCOPED_TRACE(point);
    const PowerCutFiles lost = disk_.PowerCutLosingAll(point);
    for (const auto& [name, bytes] : lost) {
      const auto found = before_.find(name);
      EXPECT_EQ(bytes, found == before_.end() ? std::nullopt : std::optional(found->second))
          << name;
    }
  }
  EXPECT_EQ(disk_.PowerCutKeepingAll(sync), Completed(disk_.PowerCutKeepingAll(sync)))
      << "every write was made before the sync";

  // Halfway through the write-backs, a cut that keeps every other page of the member file holds
  // each page as before the run or as written, never anything else.
  const size_t middle = (first_write_back + sync) / 2;
  const PowerCutFiles mixed = disk_.PowerCut(middle, [](const std::string& file, uint32_t page) {
    return file != "LKUSERS.DAT" || page % 2;
  });
  const PowerCutFiles whole = disk_.PowerCutKeepingAll(middle);
  const std::string& was = before_.at("LKUSERS.DAT");
  const std::string& cut = *mixed.at("LKUSERS.DAT");
  const std::string& written = *whole.at("LKUSERS.DAT");
  ASSERT_EQ(cut.size(), was.size());
  bool some_written = false;
  for (size_t at = 0; at < was.size(); at += RecordingDisk::kPageSize) {
    const std::string page = cut.substr(at, RecordingDisk::kPageSize);
    if ((at / RecordingDisk::kPageSize) % 2 == 0) {
      EXPECT_EQ(page, was.substr(at, RecordingDisk::kPageSize)) << "page " << at / 4096;
    } else {
      EXPECT_EQ(page, written.substr(at, RecordingDisk::kPageSize)) << "page " << at / 4096;
      some_written = some_written || page != was.substr(at, RecordingDisk::kPageSize);
    }
  }
  EXPECT_TRUE(some_written);
}

// What the run reads and appends reaches its files through its disk: the recording disk sees
// the read of each record where the record is, every byte of the settings, and every line of the
// report and the notices, appended in the order they stand in the files.
TEST_F(PowerCutTest, EveryReadSeekAndAppendOfTheNightIsACallOnItsDisk) {
  const std::vector<DiskCall> reads = disk_.CallsOn("LKUSERS.DAT", DiskCall::Kind::kRead);
  const std::vector<DiskCall> seeks = disk_.CallsOn("LKUSERS.DAT", DiskCall::Kind::kSeek);
  const auto made = [](const std::vector<DiskCall>& calls, uint32_t at, uint32_t size) {
    for (const DiskCall& call : calls) {
      if (call.at == at && call.size == size && call.error == 0) return true;
    }
    return false;
  };
  for (uint32_t record = 0; record < 60; ++record) {
    SCOPED_TRACE(record);
    const uint32_t at = record * input::kRecordSize;
    EXPECT_TRUE(made(seeks, at, 0)) << "positioned at the record";
    EXPECT_TRUE(made(reads, at, input::kRecordSize)) << "the record read";
  }
  for (const DiskCall& read : reads) {
    EXPECT_LE(read.at + read.size, before_.at("LKUSERS.DAT").size());
  }
  EXPECT_EQ(disk_.CallsOn("LKUSERS.DAT", DiskCall::Kind::kLength).size(), 1u);

  // The settings are read from the start to the end of the file, each read where the last ended.
  uint32_t settings_read = 0;
  for (const DiskCall& read : disk_.CallsOn("LKEEP.CFG", DiskCall::Kind::kRead)) {
    EXPECT_EQ(read.at, settings_read);
    settings_read += read.size;
  }
  EXPECT_EQ(settings_read, before_.at("LKEEP.CFG").size());

  // Every file the run made for text holds its appends and nothing else.
  size_t text_files = 0;
  for (const DiskCall& create : disk_.calls()) {
    if (create.kind != DiskCall::Kind::kCreate || create.error != 0) continue;
    SCOPED_TRACE(create.file);
    ++text_files;
    std::string appended;
    for (const DiskCall& append : disk_.CallsOn(create.file, DiskCall::Kind::kAppend)) {
      EXPECT_EQ(append.at, appended.size());
      appended += append.bytes;
    }
    EXPECT_EQ(appended, completed_.at(create.file));
  }
  EXPECT_GT(text_files, 30u) << "the report and the notices";
}

}  // namespace
