// SPDX-License-Identifier: MIT
// What the board's user is told when the system keeps it from a file, run as that user: another
// user's or root's member file, settings it may not read, a board directory it may not make files
// in, the root of the file system named as the output directory. The run and its preview end
// alike and say whose the file is, its mode and the command or setting that mends it, never that
// the run be made by root. Run as root, the test gives the files to another user and starts the
// programs as the user nobody; a file of mode 444 is the endings test's.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  const char* owned;  // the file or directory given to `owner`: "." for the board directory
  unsigned owner;
  mode_t mode;
  const char* output_dir;  // line 6 of the settings
  // After "lapsekeeper: ": "{cwd}" the board directory, "{user}" and "{group}" nobody and its
  // group, "{root mode}" and "{usr mode}" the modes of / and /usr.
  const char* line;
};

// Every occurrence of `placeholder` in `text` replaced by `by`.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& by) {
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + by.size())) {
    text.replace(at, placeholder.size(), by);
  }
}

// "rwxr-xr-x".
std::string ModeLetters(mode_t mode) {
  std::string letters;
  for (const char* bit = "rwxrwxrwx"; *bit != '\0'; ++bit) {
    const int shift = 8 - static_cast<int>(bit - "rwxrwxrwx");
    letters += (mode >> shift) & 1 ? *bit : '-';
  }
  return letters;
}

TEST(AccessEndToEnd, TheLineSaysWhoseTheFileIsItsModeAndTheMend) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the programs as another user";
  if (testing_support::kUnderWine) GTEST_SKIP() << "Windows refuses in its own terms";
  // The emulator's script starts the program where the build made it, which another user may not
  // reach from every clone; the native build runs this test.
  if (testing_support::kUnderEmulator) GTEST_SKIP() << "the emulated program stays in the build";
  const struct passwd* nobody = getpwuid(kNobody);
  const std::string user = nobody != nullptr ? nobody->pw_name : std::to_string(kNobody);
  const struct group* nogroup = getgrgid(kNobody);
  const std::string group = nogroup != nullptr ? nogroup->gr_name : std::to_string(kNobody);
  struct stat root {};
  ASSERT_EQ(stat("/", &root), 0);
  struct stat usr {};
  ASSERT_EQ(stat("/usr", &usr), 0);
  if (root.st_uid != 0 || usr.st_uid != 0) GTEST_SKIP() << "the root directory is not root's";
  const ProgramCopy variant;
  const Case cases[] = {
      {"another user's member file", "LKUSERS.DAT", kOwner, 0644, ".\\",
       "stopped: error 5 (access denied) opening the member file LKUSERS.DAT in {cwd}: "
       "LKUSERS.DAT belongs to user 4242 and group 4242 (mode rw-r--r--), so this run's user "
       "{user} may not write it; give it to the board's user: chown {user}:{group} "
       "{cwd}/LKUSERS.DAT"},
      {"settings the run may not read", "LKEEP.CFG", kOwner, 0600, ".\\",
       "stopped: error 5 (access denied) opening the settings file LKEEP.CFG in {cwd}: LKEEP.CFG "
       "belongs to user 4242 and group 4242 (mode rw-------), so this run's user {user} may not "
       "read it; give it to the board's user: chown {user}:{group} {cwd}/LKEEP.CFG"},
      {"a member file of root's", "LKUSERS.DAT", 0, 0644, ".\\",
       "stopped: error 5 (access denied) opening the member file LKUSERS.DAT in {cwd}: "
       "LKUSERS.DAT belongs to user root and group root (mode rw-r--r--), so this run's user "
       "{user} may not write it; give it to the board's user: chown {user}:{group} "
       "{cwd}/LKUSERS.DAT"},
      {"a board directory the run may not make files in", ".", kOwner, 0755, ".\\",
       "runtime error 5 (access denied) creating the run report .\\SUBSLOG.CLR: .\\SUBSLOG.CLR "
       "cannot be made: the board directory belongs to user 4242 and group 4242 (mode "
       "rwxr-xr-x), so this run's user {user} may not make files in it; run as the board's user "
       "4242"},
      {"a board directory of root's", ".", 0, 0755, ".\\",
       "runtime error 5 (access denied) creating the run report .\\SUBSLOG.CLR: .\\SUBSLOG.CLR "
       "cannot be made: the board directory belongs to user root and group root (mode "
       "rwxr-xr-x), so this run's user {user} may not make files in it; give it to this run's "
       "user, if that is the board's: chown {user}:{group} {cwd}"},
      {"last night's report of root's", "SUBSLOG.CLR", 0, 0644, ".\\",
       "runtime error 5 (access denied) creating the run report .\\SUBSLOG.CLR: .\\SUBSLOG.CLR "
       "belongs to user root and group root (mode rw-r--r--), so this run's user {user} may not "
       "write it; give it to the board's user: chown {user}:{group} {cwd}/SUBSLOG.CLR"},
      {"the root as the output directory, its line blank", nullptr, 0, 0, "",
       "runtime error 5 (access denied) creating the run report \\SUBSLOG.CLR: \\SUBSLOG.CLR "
       "cannot be made: the directory / belongs to user root and group root (mode {root mode}), "
       "so this run's user {user} may not make files in it; / is the output directory the "
       "settings name, and no board's files belong in the root of the file system: mend the "
       "output directory in the settings (line 6 of LKEEP.CFG)"},
      {"a system directory as the output directory", nullptr, 0, 0, "\\usr",
       "runtime error 5 (access denied) creating the run report \\usr\\SUBSLOG.CLR: "
       "\\usr\\SUBSLOG.CLR cannot be made: the directory /usr belongs to user root and group "
       "root (mode {usr mode}), so this run's user {user} may not make files in it; it is root's, "
       "as the system's own directories are, not the board's: mend the output directory in the "
       "settings (line 6 of LKEEP.CFG) to name one of the board's user {user}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    WriteFile("LKUSERS.DAT",
              MemberFileBytes({MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19))}));
    WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, c.output_dir));
    // Everything is nobody's but the one file or directory that is the board user's, or root's;
    // a file other than the inputs is last night's.
    std::vector<std::string> names = {".", "LKUSERS.DAT", "LKEEP.CFG"};
    if (c.owned != nullptr && std::find(names.begin(), names.end(), c.owned) == names.end()) {
      WriteFile(c.owned, "last night's");
      names.push_back(c.owned);
    }
    for (const std::string& name : names) {
      const bool owned = c.owned != nullptr && name == c.owned;
      ASSERT_EQ(chown(name.c_str(), owned ? c.owner : kNobody, owned ? c.owner : kNobody), 0);
      ASSERT_EQ(chmod(name.c_str(), owned ? c.mode : name == "." ? 0755 : 0644), 0);
    }
    const auto before = FilesUnder();
    const ProcessResult preview =
        testing_support::RunProcessAs(kNobody, kNobody, variant.path, {"--date=2026-12-22", "-n"});
    const ProcessResult run = testing_support::RunProcessAs(
        kNobody, kNobody, variant.path, {"--date=2026-12-22", "--times=02:00:00"});
    EXPECT_EQ(FilesUnder(), before) << "nothing was written";
    std::string line = "lapsekeeper: " + std::string(c.line) + "\n";
    ReplaceAll(line, "{cwd}", board.path);
    ReplaceAll(line, "{user}", user);
    ReplaceAll(line, "{group}", group);
    ReplaceAll(line, "{root mode}", ModeLetters(root.st_mode));
    ReplaceAll(line, "{usr mode}", ModeLetters(usr.st_mode));
    EXPECT_EQ(line.find("run as root"), std::string::npos);
    EXPECT_EQ(run.exit_status, 5) << run.err;
    EXPECT_EQ(LogLinesOf(run.err), line);
    EXPECT_EQ(preview.exit_status, 5) << preview.err;
    EXPECT_EQ(LogLinesOf(preview.err), testing_support::AsPreviewLines(line));
  }
}

}  // namespace
