// SPDX-License-Identifier: MIT
// The words of an access refusal, from whose a file is, its mode, whose the board is and who the
// run is: the owner's own read-only file, another user's file, a group the run is or is not in,
// the board directory, an output directory, and a refusal the mode does not explain. No mend has
// the run made by root.
#include "platform/access_refusal.h"

#include <gtest/gtest.h>

namespace {

using platform::AccessRefusalWords;
using platform::Need;
using platform::Ownership;
using platform::Place;

// Fills an ownership record by hand for each row of a table, asks for the words of the refusal and
// compares them whole, so the users, groups and files of the machine running the test play no
// part. Three user numbers have names here; another number gives an empty name, and the sentence
// is then expected to show the number itself. Each row states what matters to its case and leaves
// the remaining facts to the defaults below.
std::string Name(uint32_t id) {
  return id == 1001 ? "bbs" : id == 0 ? "root" : id == 65534 ? "nobody" : "";
}

// A file or directory of `owner` and the group staff, on the board of `board_owner` (whose group
// has the same number and name), met by the run's user `user` of the group users.
struct Of {
  // The rows fill these members by position. Owner and user have the same type, so swapping them
  // would still compile and quietly change what the rows mean. The mode is given in octal and is
  // expected back as letters: 0644 reads rw-r--r--.
  uint32_t mode;
  uint32_t owner;
  // Where this equals the owner and the mode lacks the owner's write bit, a write is answered with
  // chmod u+w. Root (0) meeting a 0444 file of user 1001 is expected to get that same answer, not
  // the one about another user's file.
  uint32_t user;
  // Set by the row, not worked out from the numbers: the run's own group is 100 and the file's is
  // 50, so true stands for a further membership.
  bool in_group = false;
  // Changes the mend for the same owner: root's file on the board of bbs is to be given to bbs
  // with chown, while root's /var/spool as an output directory is to be left alone and the
  // settings changed.
  Place place = Place::kBoardFile;
  // With 0 here the expected chown names the run's user and group, bbs:users, so that the board is
  // not handed to root; with the default 1001 it names the board's, bbs:bbs.
  uint32_t board_owner = 1001;
  const char* path = "/srv/bbs/LKUSERS.DAT";
  // Tells a board kept in the root from a stray file there. With "/" here, /LKUSERS.DAT is the
  // board's own and gets a chown; with the default, /SUBSLOG.CLR lies outside the board, so the
  // output directory in the settings is to be mended.
  const char* board_path = "/srv/bbs";

  Ownership operator()() const {
    Ownership o;
    o.mode = mode;
    o.owner = owner;
    o.owner_name = Name(owner);
    // The file's group, the run's group and the board's group all have different names, so an
    // expected sentence shows which of them was used: staff in the description, users or the
    // board's own in the chown.
    o.group = 50;
    o.group_name = "staff";
    o.user = user;
    o.user_name = Name(user);
    o.user_group = 100;
    o.user_group_name = "users";
    o.user_in_group = in_group;
    o.path = path;
    o.board_path = board_path;
    o.place = place;
    // One number serves as both owner and group, which is why a board of user 4343, having no
    // name, expects chown 4343:4343.
    o.board_owner = o.board_group = board_owner;
    o.board_owner_name = o.board_group_name = Name(board_owner);
    return o;
  }
};

TEST(AccessRefusal, SaysWhoseItIsItsModeAndTheMend) {
  struct Case {
    const char* name;
    Of of;
    // Picks the closing verb (read it, write it, make files in it) and decides whether the mode
    // explains the refusal. Mode 0444 on the run's own file explains a failed write, but not a
    // failed read, so the read expects other causes to be listed.
    Need need;
    // Begins at the verb, without a subject. The comparison is exact, so a change of wording, even
    // of punctuation, has to be made in the rows as well.
    const char* words;
  };
  // Neighbouring rows often differ in one fact. For bbs's 0644 file and the user nobody, being in
  // the group changes nothing, since the group bits are r--; with 0664 the group may write, so the
  // mode no longer explains the refusal.
  const Case cases[] = {
      {"the owner's read-only file",
       {0444, 1001, 1001},
       Need::kWriteFile,
       "is read-only (mode r--r--r--, owner bbs): give its owner write permission for the run to "
       "write it: chmod u+w /srv/bbs/LKUSERS.DAT"},
      {"root meets a read-only file as DOS does",
       {0444, 1001, 0},
       Need::kWriteFile,
       "is read-only (mode r--r--r--, owner bbs): give its owner write permission for the run to "
       "write it: chmod u+w /srv/bbs/LKUSERS.DAT"},
      {"a notice of root's on the board of bbs",
       {0644, 0, 1001, false, Place::kBoardFile, 1001, "/srv/bbs/NEWS/12.CLR"},
       Need::kWriteFile,
       "belongs to user root and group staff (mode rw-r--r--), so this run's user bbs may not "
       "write it; give it to the board's user: chown bbs:bbs /srv/bbs/NEWS/12.CLR"},
      {"the board user's file, the run another's",
       {0644, 1001, 65534},
       Need::kWriteFile,
       "belongs to user bbs and group staff (mode rw-r--r--), so this run's user nobody may not "
       "write it; run as the board's user bbs"},
      {"a group the run is in but may not write",
       {0644, 1001, 65534, true},
       Need::kWriteFile,
       "belongs to user bbs and group staff (mode rw-r--r--), so this run's user nobody may not "
       "write it; run as the board's user bbs"},
      {"neither the file nor the run the board user's",
       {0644, 4242, 65534},
       Need::kWriteFile,
       "belongs to user 4242 and group staff (mode rw-r--r--), so this run's user nobody may not "
       "write it; give it to the board's user: chown bbs:bbs /srv/bbs/LKUSERS.DAT, and run as "
       "bbs"},
      {"users without names are numbers",
       {0600, 4242, 4343, false, Place::kBoardFile, 4343},
       Need::kReadFile,
       "belongs to user 4242 and group staff (mode rw-------), so this run's user 4343 may not "
       "read it; give it to the board's user: chown 4343:4343 /srv/bbs/LKUSERS.DAT"},
      {"a path a shell would take apart is quoted",
       {0644, 0, 1001, false, Place::kBoardFile, 1001, "/srv/my board/it's $5.CLR"},
       Need::kWriteFile,
       "belongs to user root and group staff (mode rw-r--r--), so this run's user bbs may not "
       "write it; give it to the board's user: chown bbs:bbs '/srv/my board/it'\\''s $5.CLR'"},
      {"a file of root's on a board of root's",
       {0644, 0, 1001, false, Place::kBoardFile, 0},
       Need::kWriteFile,
       "belongs to user root and group staff (mode rw-r--r--), so this run's user bbs may not "
       "write it; give it to the board's user: chown bbs:users /srv/bbs/LKUSERS.DAT"},
      {"the board directory of bbs, the run another's",
       {0755, 1001, 65534, false, Place::kBoardDirectory, 1001, "/srv/bbs"},
       Need::kMakeFilesIn,
       "belongs to user bbs and group staff (mode rwxr-xr-x), so this run's user nobody may not "
       "make files in it; run as the board's user bbs"},
      {"a board directory of root's",
       {0755, 0, 1001, false, Place::kBoardDirectory, 0, "/srv/bbs"},
       Need::kMakeFilesIn,
       "belongs to user root and group staff (mode rwxr-xr-x), so this run's user bbs may not "
       "make files in it; give it to this run's user, if that is the board's: chown bbs:users "
       "/srv/bbs"},
      {"the board directory at the root",
       {0755, 0, 1001, false, Place::kBoardDirectory, 0, "/"},
       Need::kMakeFilesIn,
       "belongs to user root and group staff (mode rwxr-xr-x), so this run's user bbs may not "
       "make files in it; the board directory is the root of the file system: keep the board in "
       "a directory of its own"},
      {"the root as the output directory",
       {0755, 0, 1001, false, Place::kOtherDirectory, 1001, "/"},
       Need::kMakeFilesIn,
       "belongs to user root and group staff (mode rwxr-xr-x), so this run's user bbs may not "
       "make files in it; / is the output directory the settings name, and no board's files "
       "belong in the root of the file system: mend the output directory in the settings"},
      {"a report of root's in the root as the output directory",
       {0644, 0, 1001, false, Place::kBoardFile, 1001, "/SUBSLOG.CLR"},
       Need::kWriteFile,
       "belongs to user root and group staff (mode rw-r--r--), so this run's user bbs may not "
       "write it; it is in the root of the file system, the output directory the settings name, "
       "and no board's files belong there: mend the output directory in the settings"},
      {"a file of a board kept in the root itself",
       {0644, 0, 1001, false, Place::kBoardFile, 0, "/LKUSERS.DAT", "/"},
       Need::kWriteFile,
       "belongs to user root and group staff (mode rw-r--r--), so this run's user bbs may not "
       "write it; give it to the board's user: chown bbs:users /LKUSERS.DAT"},
      {"an output directory of root's",
       {0755, 0, 1001, false, Place::kOtherDirectory, 1001, "/var/spool"},
       Need::kMakeFilesIn,
       "belongs to user root and group staff (mode rwxr-xr-x), so this run's user bbs may not "
       "make files in it; it is root's, as the system's own directories are, not the board's: "
       "mend the output directory in the settings to name one of the board's user bbs"},
      {"an output directory of another user's",
       {0755, 4242, 1001, false, Place::kOtherDirectory, 1001, "/srv/news"},
       Need::kMakeFilesIn,
       "belongs to user 4242 and group staff (mode rwxr-xr-x), so this run's user bbs may not "
       "make files in it; give it to the board's user: chown bbs:bbs /srv/news"},
      {"the owner's read-only directory",
       {0555, 1001, 1001, false, Place::kBoardDirectory, 1001, "/srv/bbs"},
       Need::kMakeFilesIn,
       "is read-only (mode r-xr-xr-x, owner bbs): give its owner write permission for the run to "
       "make files in it: chmod u+w /srv/bbs"},
      {"a read-only file may still be read",
       {0444, 1001, 1001},
       Need::kReadFile,
       "has mode r--r--r--, yet the system does not let this run's user bbs read it (an access "
       "control list, a file attribute or a read-only mount)"},
      {"the group may write, yet the system refuses",
       {0664, 1001, 65534, true},
       Need::kWriteFile,
       "has mode rw-rw-r--, yet the system does not let this run's user nobody write it (an "
       "access control list, a file attribute or a read-only mount)"},
  };
  for (const Case& c : cases) {
    const std::string words = AccessRefusalWords(c.of(), c.need);
    // A mismatch does not stop the loop, so one run reports every row that differs, each by its
    // name.
    EXPECT_EQ(words, c.words) << c.name;
    // Looks at the produced text apart from the table, so the check still fails if a row's
    // expected words were themselves changed to give that advice.
    EXPECT_EQ(words.find("run as root"), std::string::npos) << c.name;
  }
}

}  // namespace
