// SPDX-License-Identifier: MIT
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/access_refusal.h"
#include "platform/process.h"

namespace platform {

// Words a refusal: who owns a file or directory the run could not use, its mode, and what would
// let the run in. OwnershipOf takes the mode and ids its caller has, adds names, the run's
// effective ids and the board directory's owner, and settles the full path. AccessRefusalWords
// turns that Ownership into a sentence without asking the system again, and calls Mend for advice
// only when the mode bits themselves refuse. Paths put into suggested commands go through
// ShellWord.
std::string ModeLetters(uint32_t mode) {
  std::string letters;
  // One octal digit a turn, the owner's first: 0640 gives "rw-", "r--" and "---".
  for (int shift = 6; shift >= 0; shift -= 3) {
    letters += (mode >> shift) & 4 ? 'r' : '-';
    letters += (mode >> shift) & 2 ? 'w' : '-';
    letters += (mode >> shift) & 1 ? 'x' : '-';
  }
  return letters;
}

namespace {

// A user's or group's name, or its number when the system has no name for it.
std::string NameOf(const std::string& name, uint32_t id) {
  return name.empty() ? std::to_string(id) : name;
}

// The mend of a file or directory whose mode keeps the run's user out, it not being its owner.
std::string Mend(const Ownership& o) {
  const std::string path = ShellWord(o.path);
  // A file in the root of the file system is where the settings' output directory put it.
  const bool in_root =
      o.place == Place::kBoardFile && o.path.rfind('/') == 0 && o.board_path != "/";
  // The last slash being the first character means there is no directory part: "/LOG.TXT" counts,
  // "/srv/LOG.TXT" does not.
  if (in_root) {
    return std::string(
               "it is in the root of the file system, the output directory the settings "
               "name, and no board's files belong there: ") +
           kMendInTheSettings;
  }
  // Settled before any chown is composed, so that no advice ever gives away the root directory.
  if (o.path == "/") {
    return o.place == Place::kBoardDirectory
               ? "the board directory is the root of the file system: keep the board in a "
                 "directory of its own"
               : std::string(
                     "/ is the output directory the settings name, and no board's files "
                     "belong in the root of the file system: ") +
                     kMendInTheSettings;
  }
  // A board directory of root's has no user of its own: the run's is the one there is.
  const bool roots_board = o.board_owner == 0 && o.user != 0;
  // With a board directory of user 0 and a run by 1000 this is 1000; when root runs there, it
  // stays 0.
  const uint32_t board_user = roots_board ? o.user : o.board_owner;
  const std::string board_user_name =
      roots_board ? NameOf(o.user_name, o.user) : NameOf(o.board_owner_name, o.board_owner);
  const std::string board_group = roots_board ? NameOf(o.user_group_name, o.user_group)
                                              : NameOf(o.board_group_name, o.board_group);
  // User and group are quoted as one word; a name with a backslash or a space would otherwise be
  // split or altered by the shell.
  const std::string give = "chown " + ShellWord(board_user_name + ":" + board_group) + " ";
  // Has to come before the owner comparison below, which would offer a chown of a system
  // directory.
  if (o.place == Place::kOtherDirectory && o.owner == 0) {
    return std::string("it is root's, as the system's own directories are, not the board's: ") +
           kMendInTheSettings + " to name one of the board's user " + board_user_name;
  }
  if (o.place == Place::kBoardDirectory && roots_board) {
    return "give it to this run's user, if that is the board's: " + give + path;
  }
  if (o.owner != board_user) {
    std::string words = "give it to the board's user: " + give + path;
    // The chown alone does not help a run by a third user: board 1000, file 0 and run 1001 need
    // both steps.
    if (o.user != board_user) words += ", and run as " + board_user_name;
    return words;
  }
  return "run as the board's user " + board_user_name;
}

// The name of the user `id`, or "".
std::string UserName(uint32_t id, std::vector<char>& buffer) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  // An unknown id also returns 0, but leaves `found` null. The entry's strings lie in `buffer`,
  // which the next look-up overwrites, so the name is returned as a copy.
  if (getpwuid_r(id, &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "";
}

// The name of the group `id`, or "".
std::string GroupName(uint32_t id, std::vector<char>& buffer) {
  struct group gr {};
  struct group* found = nullptr;
  // The entry includes the member list; one too large for the buffer fails here, and NameOf then
  // shows the number.
  if (getgrgid_r(id, &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return "";
}

}  // namespace

std::string AccessRefusalWords(const Ownership& o, Need need) {
  // Root is judged by the owner's bits, whoever owns the file.
  const bool as_owner = o.user == o.owner || o.user == 0;
  // The bits that speak for the run's user: the owner's, the group's or everyone else's.
  const int shift = as_owner ? 6 : o.user_in_group ? 3 : 0;
  // Making a file in a directory takes write and search permission together, hence two bits.
  const uint32_t wanted = need == Need::kReadFile ? 4u : need == Need::kWriteFile ? 2u : 3u;
  const std::string mode = "mode " + ModeLetters(o.mode);
  const std::string owner = NameOf(o.owner_name, o.owner);
  const std::string user = "this run's user " + NameOf(o.user_name, o.user);
  const char* act = need == Need::kReadFile    ? "read it"
                    : need == Need::kWriteFile ? "write it"
                                               : "make files in it";
  if (as_owner && need != Need::kReadFile && (o.mode & 0200) == 0) {
    return "is read-only (" + mode + ", owner " + owner +
           "): give its owner write permission for the run to " + act + ": chmod u+w " +
           ShellWord(o.path);
  }
  // All wanted bits must be there, not just one: a directory of mode 0750 gives a group member 5,
  // and 5 & 3 is 1, not 3, so it is refused.
  if (((o.mode >> shift) & wanted) != wanted) {
    return "belongs to user " + owner + " and group " + NameOf(o.group_name, o.group) + " (" +
           mode + "), so " + user + " may not " + act + "; " + Mend(o);
  }
  // The mode grants the need here, so advice about ownership would mislead and Mend is not asked.
  return "has " + mode + ", yet the system does not let " + user + " " + act +
         " (an access control list, a file attribute or a read-only mount)";
}

Ownership OwnershipOf(const std::string& host_path, uint32_t mode, uint32_t owner, uint32_t group,
                      Place place) {
  Ownership o;
  // Drops the file type and the set-id and sticky bits: 0100644 becomes 0644.
  o.mode = mode & 0777;
  o.owner = owner;
  o.group = group;
  o.user = static_cast<uint32_t>(geteuid());
  o.user_group = static_cast<uint32_t>(getegid());
  o.place = place;
  std::vector<char> buffer(16384);
  o.owner_name = UserName(owner, buffer);
  o.user_name = UserName(o.user, buffer);
  o.group_name = GroupName(group, buffer);
  o.user_group_name = GroupName(o.user_group, buffer);
  // Compared apart from the list below, because POSIX leaves open whether getgroups includes the
  // effective group.
  o.user_in_group = o.user_group == group;
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // Gives -1 if the call fails, and the loop then does not run.
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
      o.user_in_group = o.user_in_group || groups[static_cast<size_t>(i)] == group;
    }
  }
  // The board directory is where the run was started.
  struct stat board {};
  if (stat(".", &board) == 0) {
    o.board_owner = static_cast<uint32_t>(board.st_uid);
    o.board_group = static_cast<uint32_t>(board.st_gid);
    o.board_owner_name = UserName(o.board_owner, buffer);
    o.board_group_name = GroupName(o.board_group, buffer);
    struct stat info {};
    // Device and inode are compared, not names, so an absolute path or a link to the working
    // directory is also recognized, and Mend then gives the board directory's advice.
    if (place == Place::kOtherDirectory && stat(host_path.c_str(), &info) == 0 &&
        info.st_dev == board.st_dev && info.st_ino == board.st_ino) {
      o.place = Place::kBoardDirectory;
    }
  }
  o.board_path = WorkingDirectory();
  std::string relative = host_path;
  while (relative.starts_with("./")) relative.erase(0, 2);
  if (relative.starts_with("/")) {
    o.path = relative;
  } else {
    o.path = o.board_path;
    // In /srv/board, "./LOG.TXT" becomes "/srv/board/LOG.TXT", while "." or "" is the board
    // directory itself. A board in / gets no second slash, which Mend's tests for the root rely
    // on.
    if (relative != "." && !relative.empty()) {
      if (o.path.empty() || o.path.back() != '/') o.path += '/';
      o.path += relative;
    }
  }
  return o;
}

std::string ShellWord(const std::string& path) {
  bool plain = !path.empty();
  for (char c : path) {
    // Plain ranges, independent of the locale: bytes outside ASCII cause quoting. An empty path is
    // quoted too, or the word would vanish from the command.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    plain = plain && (letter || std::string_view("/._-+,:@%=").find(c) != std::string_view::npos);
  }
  if (plain) return path;
  std::string word = "'";
  for (char c : path) {
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace platform
