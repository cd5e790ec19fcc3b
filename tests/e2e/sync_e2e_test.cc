// SPDX-License-Identifier: MIT
// "Completed" means on disk: the run syncs every file it wrote and every directory entry it made
// before its line says it completed, as the system calls of a run show; and a sync that fails is
// a run-time error of its own, naming its file, never a completed night.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;
const std::string kStrace = "/usr/bin/strace";

// A grant, a lapse and a warning on 22 December 2026, the notices and the report in NEWS\.
void WriteBoard() {
  WriteFile("LKUSERS.DAT", MemberFileBytes({
                               MakeMember("Gail Grant", 20, 0),
                               MakeMember("Larry Lapse", 50, PackedDate(2026, 12, 1)),
                               MakeMember("Wanda Warn", 50, PackedDate(2026, 12, 25)),
                           }));
  WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, "NEWS\\"));
  std::filesystem::create_directory("NEWS");
}

uint64_t DeviceOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return static_cast<uint64_t>(info.st_dev);
}

// The system calls of the program started with `options` that open, duplicate, write, sync and
// close files, one line each, as strace shows them.
std::vector<std::string> Traced(const std::vector<std::string>& options) {
  std::vector<std::string> args = {"-f", "-s", "200", "-o", "strace.out", "-e",
                                   "trace=fsync,fdatasync,syncfs,write,openat,fcntl,close",
                                   // The leak check of a sanitized build cannot run traced.
                                   "-E", "ASAN_OPTIONS=detect_leaks=0", kVariant,
                                   "--date=2026-12-22", "--times=02:00:00"};
  args.insert(args.end(), options.begin(), options.end());
  const ProcessResult traced = RunProcess(kStrace, args);
  EXPECT_EQ(traced.exit_status, 0) << traced.err;
  std::ifstream in("strace.out");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove("strace.out");
  return lines;
}

bool IsSync(const std::string& line) {
  return std::regex_search(line, std::regex(R"(^\d+ +(syncfs|fsync|fdatasync)\()"));
}

TEST(SyncEndToEnd, EveryFileAndEntryIsSyncedBeforeTheCompletedLine) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "strace follows the host's programs";
  if (!testing_support::FileExists(kStrace)) GTEST_SKIP() << "strace is not installed";
  TempBoard board;
  WriteBoard();
  const std::vector<std::string> lines = Traced({});

  // Each descriptor's file, followed through opens, duplicates and closes; the files the run
  // wrote, with the line of their last write; those it made; the syncs, with the file each was
  // made on; the completed line.
  const std::string dir = std::filesystem::current_path().string() + "/";
  const std::regex open(R"re(^\d+ +openat\(AT_FDCWD, "([^"]*)", ([^,)]*)[^)]*\) += (\d+))re");
  const std::regex duplicate(R"(^\d+ +fcntl\((\d+), F_DUPFD_CLOEXEC, \d+\) += (\d+))");
  const std::regex close(R"(^\d+ +close\((\d+)\) += 0)");
  const std::regex write(R"(^\d+ +write\((\d+), )");
  const std::regex sync(R"(^\d+ +(syncfs|fsync|fdatasync)\((\d+)\) += 0)");
  std::map<std::string, std::string> path_of;  // by descriptor
  std::map<std::string, size_t> last_write;
  std::set<std::string> created;
  std::vector<std::pair<size_t, std::string>> syncs;
  size_t completed = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_search(lines[i], m, open)) {
      std::string path = m[1].str();
      if (path.rfind("./", 0) == 0) path.erase(0, 2);
      path_of[m[3].str()] = path.rfind('/', 0) == 0 ? path : dir + path;
      if (m[2].str().find("O_CREAT") != std::string::npos) created.insert(path_of[m[3].str()]);
    } else if (std::regex_search(lines[i], m, duplicate)) {
      path_of[m[2].str()] = path_of[m[1].str()];
    } else if (std::regex_search(lines[i], m, close)) {
      path_of.erase(m[1].str());
    } else if (std::regex_search(lines[i], m, write)) {
      if (m[1].str() == "2" && lines[i].find("completed: 3 records") != std::string::npos) {
        completed = std::min(completed, i);
      }
      const auto found = path_of.find(m[1].str());
      if (found != path_of.end() && found->second.rfind(dir, 0) == 0) last_write[found->second] = i;
    } else if (std::regex_search(lines[i], m, sync)) {
      syncs.emplace_back(i, path_of[m[2].str()]);
    }
  }
  ASSERT_LT(completed, lines.size()) << "the completed line";
  const std::set<std::string> expected = {dir + "LKUSERS.DAT", dir + "NEWS/SUBSLOG.CLR",
                                          dir + "NEWS/2.CLR",  dir + "NEWS/2.BBS",
                                          dir + "NEWS/3.CLR",  dir + "NEWS/3.BBS"};
  std::set<std::string> written;
  for (const auto& [path, at] : last_write) written.insert(path);
  EXPECT_EQ(written, expected);
  for (const std::string& path : created) {
    EXPECT_EQ(expected.count(path), 1u) << path << ": created, not written";
  }

  // Each written file, and the directory it was made in, is on a file system synced after its
  // last write and before the completed line.
  ASSERT_FALSE(syncs.empty()) << "no sync at all";
  for (const auto& [path, at] : last_write) {
    bool covered = false;
    for (const auto& [sync_at, synced] : syncs) {
      covered =
          covered || (sync_at > at && sync_at < completed && !synced.empty() &&
                      DeviceOf(synced) == DeviceOf(path) &&
                      DeviceOf(synced) == DeviceOf(std::filesystem::path(path).parent_path()));
    }
    EXPECT_TRUE(covered) << path;
  }
}

TEST(SyncEndToEnd, AFailedSyncIsARunTimeErrorNamingItsFile) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  WriteBoard();
  const ProcessResult run =
      RunProcess(kVariant, {"--date=2026-12-22", "--times=02:00:00", "--fault=sync:any:1:EIO"});
  EXPECT_EQ(run.exit_status, 160);
  EXPECT_EQ(run.out, "Runtime error 160 at 0001:0011.\r\n");
  EXPECT_EQ(
      testing_support::LogLinesOf(run.err),
      "lapsekeeper: runtime error 160 (device write fault) syncing to disk what the run wrote on "
      "the file system of the run report NEWS\\SUBSLOG.CLR\n");
  // Written whole, but not said to be on disk.
  EXPECT_NE(testing_support::ReadFile("NEWS/SUBSLOG.CLR").find("Users Processed: 3"),
            std::string::npos);
}

TEST(SyncEndToEnd, APreviewSyncsNothing) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "strace follows the host's programs";
  if (!testing_support::FileExists(kStrace)) GTEST_SKIP() << "strace is not installed";
  TempBoard board;
  WriteBoard();
  for (const std::string& line : Traced({"--dry-run"})) EXPECT_FALSE(IsSync(line)) << line;
}

}  // namespace
