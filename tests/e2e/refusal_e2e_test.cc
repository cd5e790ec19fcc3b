// SPDX-License-Identifier: MIT
// What the run refuses to write through or read from, run as a process in a temporary board: an
// output file's name held by a symbolic link, a hard link to an input, a FIFO, a device or a
// socket is refused with 5 at that file's create before a byte is written anywhere, also when
// the link is planted between the look-up of the name and its open; an input that is no regular
// file is refused at its open. No run waits for ever: each has a time guard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::Ending;
using testing_support::LogLinesOf;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ReadFile;
using testing_support::RunToEnd;
using testing_support::TempBoard;
using testing_support::WriteFile;

constexpr int kGuardSeconds = 20;

// Record 2 lapses whatever the date (its notices are 2.CLR and 2.BBS); records 1 and 3 are left
// as they are, so that the member file is the same before and after a run that fails at
// record 2's notices, whichever day the shipped program takes as today.
Bytes Members() {
  return MemberFileBytes({MakeMember("Una Untouched", 60, PackedDate(2100, 1, 1)),
                          MakeMember("Larry Lapse", 50, PackedDate(1990, 1, 1)),
                          MakeMember("Ursula Untouched", 61, PackedDate(2100, 1, 1))});
}

void MakeBoard() {
  WriteFile("LKUSERS.DAT", Members());
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  WriteFile("victim.txt", "a file the run must never write");
}

// Every entry of the board as it stands, links not followed: a link by its target, a regular
// file by its bytes, anything else by its kind.
std::map<std::string, std::string> Entries() {
  std::map<std::string, std::string> entries;
  for (const std::string& name : testing_support::ListDir()) {
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      entries[name] = "link to " + std::filesystem::read_symlink(name).string();
    } else if (S_ISREG(info.st_mode)) {
      entries[name] = ReadFile(name);
    } else {
      entries[name] = S_ISFIFO(info.st_mode)   ? "fifo"
                      : S_ISSOCK(info.st_mode) ? "socket"
                      : S_ISDIR(info.st_mode)  ? "directory"
                                               : "device";
    }
  }
  return entries;
}

// What is put in the place of a file of the run, and what the log calls it.
enum class Put {
  kLinkToAFile,
  kLinkToTheSettings,
  kLinkToTheMemberFile,
  kDanglingLink,
  kLinkToADevice,
  kHardLinkToTheSettings,
  kFifo,
  kFifoWithAReader,
  kDevice,
  kSocket,
};

// Puts `put` at `name`; returns a descriptor to keep open during the run (a FIFO's reader, a
// socket), or -1. Sets `*made` false when the machine cannot make it.
int PutInPlace(Put put, const std::string& name, bool* made) {
  *made = true;
  switch (put) {
    case Put::kLinkToAFile:
      std::filesystem::create_symlink("victim.txt", name);
      return -1;
    case Put::kLinkToTheSettings:
      std::filesystem::create_symlink("LKEEP.CFG", name);
      return -1;
    case Put::kLinkToTheMemberFile:
      std::filesystem::create_symlink("LKUSERS.DAT", name);
      return -1;
    case Put::kDanglingLink:
      std::filesystem::create_symlink("made-through-a-link.txt", name);
      return -1;
    case Put::kLinkToADevice:
      std::filesystem::create_symlink("/dev/zero", name);
      return -1;
    case Put::kHardLinkToTheSettings:
      *made = link("LKEEP.CFG", name.c_str()) == 0;
      return -1;
    case Put::kFifo:
      *made = mkfifo(name.c_str(), 0666) == 0;
      return -1;
    case Put::kFifoWithAReader:
      *made = mkfifo(name.c_str(), 0666) == 0;
      return *made ? open(name.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    case Put::kDevice:
      // The numbers of /dev/zero; only root may make it, and some file systems refuse devices.
      *made = mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
      return -1;
    case Put::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
      *made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      return fd;
    }
  }
  return -1;
}

struct OutputCase {
  const char* name;
  Put put;
  const char* words;  // what the log calls it
};
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

constexpr char kLinkWords[] = "is a symbolic link, which is never written through";

const OutputCase kOutputCases[] = {
    {"LinkToAFile", Put::kLinkToAFile, kLinkWords},
    {"LinkToTheSettings", Put::kLinkToTheSettings, kLinkWords},
    {"LinkToTheMemberFile", Put::kLinkToTheMemberFile, kLinkWords},
    {"DanglingLink", Put::kDanglingLink, kLinkWords},
    {"LinkToADevice", Put::kLinkToADevice, kLinkWords},
    {"HardLinkToTheSettings", Put::kHardLinkToTheSettings,
     "is another name for a file this run has open or has read"},
    {"Fifo", Put::kFifo, "is a FIFO"},
    {"FifoWithAReader", Put::kFifoWithAReader, "is a FIFO"},
    {"Device", Put::kDevice, "is a device"},
    {"Socket", Put::kSocket, "is a socket"},
};

struct Target {
  const char* name;
  const char* file;   // the file of the run whose place is taken
  const char* place;  // its create's location
  const char* what;   // as the log names it
  const char* shown;  // its name as the run makes it
};
void PrintTo(const Target& c, std::ostream* out) { *out << c.name; }

const Target kTargets[] = {
    {"Notice", "2.CLR", "0006:0001", "the expired notice .\\2.CLR", ".\\2.CLR"},
    {"Report", "SUBSLOG.CLR", "0005:0001", "the run report .\\SUBSLOG.CLR", ".\\SUBSLOG.CLR"},
};

class OutputInPlaceTest : public ::testing::TestWithParam<std::tuple<Target, OutputCase>> {};

// The shipped program: record 2 lapses on any day, and nothing it writes depends on the date.
TEST_P(OutputInPlaceTest, IsRefusedWith5BeforeAnythingIsWritten) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "POSIX links, FIFOs and devices";
  const Target& target = std::get<0>(GetParam());
  const OutputCase& c = std::get<1>(GetParam());
  TempBoard board;
  MakeBoard();
  bool made = false;
  const int keep = PutInPlace(c.put, target.file, &made);
  if (!made) GTEST_SKIP() << "this machine cannot make it here";
  const auto before = Entries();

  const Ending end = RunToEnd(LAPSEKEEPER_PROGRAM, {}, kGuardSeconds);
  ASSERT_FALSE(end.hung) << "the run waited";
  EXPECT_EQ(end.status, 5) << end.err;
  EXPECT_EQ(end.out, std::string("Runtime error 005 at ") + target.place + ".\r\n");
  EXPECT_EQ(LogLinesOf(end.err), std::string("lapsekeeper: runtime error 5 (access denied) "
                                             "creating ") +
                                     target.what + ": " + target.shown + " " + c.words + "\n");
  if (keep >= 0) {
    char byte = 0;
    EXPECT_LE(read(keep, &byte, 1), 0) << "nothing reached the FIFO's reader";
    close(keep);
  }
  auto after = Entries();
  if (std::string(target.file) == "2.CLR") {
    // The report came before record 2, and stands without its totals.
    ASSERT_EQ(after.count("SUBSLOG.CLR"), 1u);
    EXPECT_NE(after["SUBSLOG.CLR"].find("Subscription Expired!"), std::string::npos);
    EXPECT_EQ(after["SUBSLOG.CLR"].find("Users Processed"), std::string::npos);
    after.erase("SUBSLOG.CLR");
  }
  EXPECT_EQ(after, before) << "every entry as it was, the one in the way included";
}

INSTANTIATE_TEST_SUITE_P(Obstacles, OutputInPlaceTest,
                         ::testing::Combine(::testing::ValuesIn(kTargets),
                                            ::testing::ValuesIn(kOutputCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Target, OutputCase>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  std::get<1>(p.param).name;
                         });

// Only the last part of an output name is never followed: an OutputDir that is a link to a
// directory is written into as the directory itself.
TEST(LinkedOutputDir, IsFollowed) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "POSIX links";
  TempBoard board;
  MakeBoard();
  WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, "linked"));
  std::filesystem::create_directory("news");
  std::filesystem::create_directory_symlink("news", "linked");
  const Ending end = RunToEnd(LAPSEKEEPER_PROGRAM, {}, kGuardSeconds);
  ASSERT_FALSE(end.hung);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_EQ(testing_support::ListDir("news"),
            (std::vector<std::string>{"2.BBS", "2.CLR", "SUBSLOG.CLR"}));
}

// A name cut short at a NUL byte by the system reaches the settings file: refused all the same,
// by the file's identity.
TEST(CutShortName, ReachingTheSettingsIsRefused) {
  TempBoard board;
  MakeBoard();
  std::vector<std::string> lines = testing_support::StandardConfigLines();
  lines[6] = std::string("LKEEP.CFG\0", 10);
  const Bytes settings = testing_support::ConfigText(lines);
  WriteFile("LKEEP.CFG", settings);
  const Ending end = RunToEnd(LAPSEKEEPER_PROGRAM, {}, kGuardSeconds);
  ASSERT_FALSE(end.hung);
  EXPECT_EQ(end.status, 5) << end.err;
  EXPECT_EQ(end.out, "Runtime error 005 at 0005:0001.\r\n");
  EXPECT_EQ(ReadFile("LKEEP.CFG"), settings);
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), Members());
}

struct RaceCase {
  const char* name;
  const char* last_night;  // a file of that name from an earlier run, or nullptr
  const char* fault;
  const char* place;
  const char* what;
  const char* shown;
};
void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

class PlantedLinkTest : public ::testing::TestWithParam<RaceCase> {};

// The link comes between the look-up of the name, which found a plain file or none, and the open:
// the open itself refuses it.
TEST_P(PlantedLinkTest, ALinkPlantedJustBeforeTheOpenIsRefused) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const RaceCase& c = GetParam();
  TempBoard board;
  MakeBoard();
  if (c.last_night != nullptr) WriteFile(c.last_night, "last night's file");
  const Bytes members = ReadFile("LKUSERS.DAT");
  const Bytes settings = ReadFile("LKEEP.CFG");

  const Ending end = RunToEnd(
      LAPSEKEEPER_VARIANT,
      {"--date=2026-12-22", "--times=10:00:00", std::string("--fault=") + c.fault}, kGuardSeconds);
  ASSERT_FALSE(end.hung);
  EXPECT_EQ(end.status, 5) << end.err;
  EXPECT_EQ(end.out, std::string("Runtime error 005 at ") + c.place + ".\r\n");
  EXPECT_EQ(LogLinesOf(end.err), std::string("lapsekeeper: runtime error 5 (access denied) "
                                             "creating ") +
                                     c.what + ": " + c.shown + " " + kLinkWords + "\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  EXPECT_EQ(ReadFile("LKEEP.CFG"), settings);
  EXPECT_EQ(ReadFile("victim.txt"), "a file the run must never write");
}

INSTANTIATE_TEST_SUITE_P(
    Races, PlantedLinkTest,
    ::testing::Values(RaceCase{"OverLastNightsNotice", "2.CLR", "create:notice:1:link:LKUSERS.DAT",
                               "0006:0001", "the expired notice .\\2.CLR", ".\\2.CLR"},
                      RaceCase{"WhereNoNoticeWas", nullptr, "create:notice:1:link:LKUSERS.DAT",
                               "0006:0001", "the expired notice .\\2.CLR", ".\\2.CLR"},
                      RaceCase{"OverLastNightsReport", "SUBSLOG.CLR",
                               "create:report:1:link:LKEEP.CFG", "0005:0001",
                               "the run report .\\SUBSLOG.CLR", ".\\SUBSLOG.CLR"},
                      RaceCase{"WhereNoReportWas", nullptr, "create:report:1:link:victim.txt",
                               "0005:0001", "the run report .\\SUBSLOG.CLR", ".\\SUBSLOG.CLR"}),
    [](const ::testing::TestParamInfo<RaceCase>& c) { return std::string(c.param.name); });

struct InputCase {
  const char* name;
  bool settings;  // the settings file, else the member file
  Put put;
  const char* words;
};
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class InputNotRegularTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputNotRegularTest, IsRefusedAtItsOpenWith5) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "POSIX FIFOs and devices";
  const InputCase& c = GetParam();
  TempBoard board;
  const char* file = c.settings ? "LKEEP.CFG" : "LKUSERS.DAT";
  WriteFile(c.settings ? "LKUSERS.DAT" : "LKEEP.CFG",
            c.settings ? Members() : testing_support::StandardConfig());
  bool made = false;
  const int keep = PutInPlace(c.put, file, &made);
  if (!made) GTEST_SKIP() << "this machine cannot make it here";
  const auto before = Entries();

  const Ending end = RunToEnd(LAPSEKEEPER_PROGRAM, {}, kGuardSeconds);
  if (keep >= 0) close(keep);
  ASSERT_FALSE(end.hung) << "the run waited";
  EXPECT_EQ(end.status, 5) << end.err;
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(testing_support::ScreenOf(end.err), std::string(file) + " not found!\nHalting!!!\n");
  EXPECT_EQ(LogLinesOf(end.err),
            std::string("lapsekeeper: stopped: error 5 (access denied) opening the ") +
                (c.settings ? "settings file " : "member file ") + file + " in " + board.path +
                ": " + file + " " + c.words + ", not a regular file\n");
  EXPECT_EQ(Entries(), before);

  // The preview refuses it alike.
  const Ending preview = RunToEnd(LAPSEKEEPER_PROGRAM, {"--dry-run"}, kGuardSeconds);
  ASSERT_FALSE(preview.hung);
  EXPECT_EQ(preview.status, 5);
  EXPECT_EQ(LogLinesOf(preview.err), testing_support::AsPreviewLines(LogLinesOf(end.err)));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputNotRegularTest,
    ::testing::Values(
        InputCase{"MemberFileFifo", false, Put::kFifo, "is a FIFO"},
        InputCase{"MemberFileLinkToADevice", false, Put::kLinkToADevice, "is a device"},
        InputCase{"MemberFileDevice", false, Put::kDevice, "is a device"},
        InputCase{"MemberFileSocket", false, Put::kSocket, "is a socket"},
        InputCase{"SettingsFileFifo", true, Put::kFifo, "is a FIFO"},
        InputCase{"SettingsFileLinkToADevice", true, Put::kLinkToADevice, "is a device"},
        InputCase{"SettingsFileDevice", true, Put::kDevice, "is a device"},
        InputCase{"SettingsFileSocket", true, Put::kSocket, "is a socket"}),
    [](const ::testing::TestParamInfo<InputCase>& c) { return std::string(c.param.name); });

}  // namespace
