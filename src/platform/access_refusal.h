// SPDX-License-Identifier: MIT
// Why the system keeps the user a run is made by from a file or a directory, in the words of a
// refusal that follows the file's name ("is read-only (...)", "belongs to user bbs ..."): whose
// it is, its mode, who the run is, and the one command or change that mends it. A board's files
// are its user's, the owner of the board directory: the mend gives a file to that user or runs
// as that user, and never has the run made by root, whose files the board's user could then no
// longer change. POSIX only: Windows says what it refuses in its own terms.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Where the refused file or directory is, as far as its mend depends on it.
enum class Place {
  kBoardFile,       // a file of the board: in the board directory or its output directory
  kBoardDirectory,  // the board directory itself, where the run was started
  kOtherDirectory,  // another directory a file was to be made in: the settings' output directory
};

// What the system says of a file or directory, of the board directory and of the run's user, as
// far as a refusal needs.
struct Ownership {
  uint32_t mode = 0;  // the permission bits (0777)
  uint32_t owner = 0;
  std::string owner_name;  // "" when the user database does not know it
  uint32_t group = 0;
  std::string group_name;
  uint32_t user = 0;  // the run's effective user
  std::string user_name;
  uint32_t user_group = 0;  // the run's effective group
  std::string user_group_name;
  bool user_in_group = false;  // the file's group is one of the run's
  std::string path;            // from the root, for the command that mends it
  std::string board_path;      // the board directory's, from the root
  Place place = Place::kBoardFile;
  uint32_t board_owner = 0;  // the board directory's owner and group: the board's user
  std::string board_owner_name;
  uint32_t board_group = 0;
  std::string board_group_name;
};

// What the run was refused.
enum class Need { kReadFile, kWriteFile, kMakeFilesIn };

// How a refusal whose mend is in the settings ends, so that the caller, who knows which line of
// which file names the output directory, can add it.
inline constexpr char kMendInTheSettings[] = "mend the output directory in the settings";

// The words of the refusal, after the name of the file or directory. A file without its owner's
// write bit is read-only to its owner and, as DOS has it, to root as well: the mend is chmod u+w.
// Another user's file is given to the board's user with chown; a file of the board's user, or the
// board directory, tells the run to be made by the board's user. A board directory of root's
// (the run not being root) is given to the run's user. The root of the file system, a file in it,
// or another directory of root's that the settings name as the output directory, is mended in
// the settings: no board's files belong there.
std::string AccessRefusalWords(const Ownership& ownership, Need need);

// The Ownership of the file or directory `host_path` (from the board directory or from the root)
// of `mode`, `owner` and `group`, for this process. A directory other than "." that is the board
// directory by another name is taken as kBoardDirectory.
Ownership OwnershipOf(const std::string& host_path, uint32_t mode, uint32_t owner, uint32_t group,
                      Place place);

// "rw-r--r--" of the permission bits `mode`.
std::string ModeLetters(uint32_t mode);

// `path` as one word of a POSIX shell: as it is when it holds only characters a shell takes as
// they are, else in single quotes.
std::string ShellWord(const std::string& path);

}  // namespace platform
