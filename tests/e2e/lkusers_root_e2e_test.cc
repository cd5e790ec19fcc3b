// SPDX-License-Identifier: MIT
// lkusers run by root on a board that another user owns: every command that writes the member
// file warns, once, whose the board is and to run lkusers as that user; the file changed keeps its
// owner and a file made new is given to the board directory's owner and group before it has its
// name. A dry run, a listing, and a board of root's warn of nothing. Needs root, as CI runs.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/lkusers_run.h"
#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::TempBoard;
using testing_support::WriteFile;

constexpr unsigned kNobody = 65534;

struct Case {
  const char* name;
  std::vector<std::string> args;
  bool roots_board;     // the board directory is left root's
  const char* warning;  // after "running as root on the board of {user}: "; nullptr for none
  const char* file;     // the file whose owner is looked at afterwards
};

TEST(LkusersAsRoot, WarnsOnAnotherUsersBoardAndLeavesItsFilesTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  if (testing_support::kUnderWine) GTEST_SKIP() << "Windows knows no root";
  const struct passwd* nobody = getpwuid(kNobody);
  const std::string user = nobody != nullptr ? nobody->pw_name : std::to_string(kNobody);
  const struct group* nogroup = getgrgid(kNobody);
  const std::string group = nogroup != nullptr ? nogroup->gr_name : std::to_string(kNobody);
  const std::string keeps = "the member file keeps its owner";
  const std::string made =
      "NEW.DAT is made " + user + "'s (group " + group + "), as the board's files are";
  const Case cases[] = {
      {"--set", {"--set", "1", "--level", "30"}, false, keeps.c_str(), "LKUSERS.DAT"},
      {"--set --end",
       {"--set", "Bob Baker", "--end", "2027-02-01"},
       false,
       keeps.c_str(),
       "LKUSERS.DAT"},
      {"--renew", {"--renew", "1", "30"}, false, keeps.c_str(), "LKUSERS.DAT"},
      {"--add", {"--add", "Newcomer Ned"}, false, keeps.c_str(), "LKUSERS.DAT"},
      {"--rename", {"--rename", "1", "Renamed Rita"}, false, keeps.c_str(), "LKUSERS.DAT"},
      {"--import", {"--import", "members.csv", "NEW.DAT"}, false, made.c_str(), "NEW.DAT"},
      {"a dry run", {"--set", "1", "--level", "30", "--dry-run"}, false, nullptr, "LKUSERS.DAT"},
      {"a listing", {}, false, nullptr, "LKUSERS.DAT"},
      {"--set on a board of root's", {"--set", "1", "--level", "30"}, true, nullptr, "LKUSERS.DAT"},
      {"--import on a board of root's",
       {"--import", "members.csv", "NEW.DAT"},
       true,
       nullptr,
       "NEW.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    WriteFile("LKUSERS.DAT",
              MemberFileBytes({MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19))}));
    WriteFile("members.csv", "name,level,end\r\nAnna,20,2027-01-05\r\n");
    const unsigned owner = c.roots_board ? 0 : kNobody;
    for (const char* name : {".", "LKUSERS.DAT"}) ASSERT_EQ(chown(name, owner, owner), 0);
    const ProcessResult result = lkusers_e2e::RunToday(c.args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string line = "lkusers: warning: running as root on the board of " + user + ": ";
    const size_t at = result.err.find("lkusers: warning:");
    if (c.warning == nullptr) {
      EXPECT_EQ(at, std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err.substr(at == std::string::npos ? 0 : at),
                line + c.warning + ", but run lkusers as " + user + " (runuser -u " + user +
                    " -- lkusers ...)\n");
    }
    struct stat info {};
    ASSERT_EQ(stat(c.file, &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, owner);
  }
}

}  // namespace
