// SPDX-License-Identifier: MIT
// What the board's user is told when the system keeps it from a file, run as that user: another
// user's member file, settings it may not read, a board directory it may not make files in. The
// run and its preview end alike and say whose the file is and its mode. Run as root, the test
// gives the files to another user and starts the programs as the user nobody; a file of mode 444
// is the endings test's.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::FilesUnder;
using testing_support::LogLinesOf;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;

// The board's user, whom the files are given to, has no name on the test machine; the run is
// made as nobody.
constexpr unsigned kOwner = 4242;
constexpr unsigned kNobody = 65534;

// The program where nobody can run it: the build directory may sit under a home directory that
// other users cannot enter, so a copy goes into a directory of its own beside the boards, open to
// all.
struct ProgramCopy {
  ProgramCopy() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lapsekeeper-bin-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    path = dir + "/lapsekeeper_variant";
    namespace fs = std::filesystem;
    fs::permissions(dir, fs::perms(0755));
    fs::copy_file(kVariant, path);
    fs::permissions(path, fs::perms(0755));
  }
  ~ProgramCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  std::string dir;
  std::string path;
};

struct Case {
  const char* name;
  const char* owned;  // the file or directory given to kOwner: "." for the board directory
  mode_t mode;
  int exit_status;
  const char* line;  // after "lapsekeeper: "; "{cwd}" for the board directory, "{user}" for nobody
};

TEST(AccessEndToEnd, TheLineSaysWhoseTheFileIsAndItsMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the programs as another user";
  if (testing_support::kUnderWine) GTEST_SKIP() << "Windows refuses in its own terms";
  const struct passwd* nobody = getpwuid(kNobody);
  const std::string user = nobody != nullptr ? nobody->pw_name : std::to_string(kNobody);
  const ProgramCopy variant;
  const Case cases[] = {
      {"another user's member file", "LKUSERS.DAT", 0644, 5,
       "stopped: error 5 (access denied) opening the member file LKUSERS.DAT in {cwd}: "
       "LKUSERS.DAT belongs to user 4242 and group 4242 (mode rw-r--r--), so this run's user "
       "{user} may not write it: run as 4242, or change its owner or mode"},
      {"settings the run may not read", "LKEEP.CFG", 0600, 5,
       "stopped: error 5 (access denied) opening the settings file LKEEP.CFG in {cwd}: LKEEP.CFG "
       "belongs to user 4242 and group 4242 (mode rw-------), so this run's user {user} may not "
       "read it: run as 4242, or change its owner or mode"},
      {"a board directory the run may not make files in", ".", 0755, 5,
       "runtime error 5 (access denied) creating the run report .\\SUBSLOG.CLR: .\\SUBSLOG.CLR "
       "cannot be made: the board directory belongs to user 4242 and group 4242 (mode "
       "rwxr-xr-x), so this run's user {user} may not make files in it: run as 4242, or change "
       "its owner or mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    WriteFile("LKUSERS.DAT",
              MemberFileBytes({MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19))}));
    WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    // Everything is nobody's but the one file or directory that is the board user's.
    for (const char* name : {".", "LKUSERS.DAT", "LKEEP.CFG"}) {
      const bool owned = std::string(name) == c.owned;
      ASSERT_EQ(chown(name, owned ? kOwner : kNobody, owned ? kOwner : kNobody), 0);
      ASSERT_EQ(chmod(name, owned ? c.mode : std::string(name) == "." ? 0755 : 0644), 0);
    }
    const auto before = FilesUnder();
    const ProcessResult preview =
        testing_support::RunProcessAs(kNobody, kNobody, variant.path, {"--date=2026-12-22", "-n"});
    const ProcessResult run = testing_support::RunProcessAs(
        kNobody, kNobody, variant.path, {"--date=2026-12-22", "--times=02:00:00"});
    EXPECT_EQ(FilesUnder(), before) << "nothing was written";
    std::string line = "lapsekeeper: " + std::string(c.line) + "\n";
    if (size_t at = line.find("{cwd}"); at != std::string::npos) line.replace(at, 5, board.path);
    line.replace(line.find("{user}"), 6, user);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    EXPECT_EQ(LogLinesOf(run.err), line);
    EXPECT_EQ(preview.exit_status, c.exit_status) << preview.err;
    EXPECT_EQ(LogLinesOf(preview.err), testing_support::AsPreviewLines(line));
  }
}

}  // namespace
