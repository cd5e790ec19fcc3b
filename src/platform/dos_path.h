// DOS names on the file system. On POSIX (dos_path_posix.cc) "\" and "/" both separate the parts
// of a name, a leading separator starts at the root, and each part is found on disk without
// regard to case. Windows takes DOS names as they are (dos_path_win32.cc): there only
// OtherSpellings is needed, and the look-ups and the memory below are the POSIX file layer's.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Finds the file `name` on disk and sets `*host_path` to the path that names it there. Every
// directory on the way must exist (3 otherwise). The last part must exist too (2 otherwise),
// unless `creating`: then a missing file keeps the name it was given. `*info`, when asked for,
// receives the file's status as found on the way, with st_mode 0 for a file not there yet; when
// `creating`, a link at the end is not followed and its own status is given (the file layer
// refuses to write through it).
uint16_t ResolveDosPath(std::string_view name, bool creating, std::string* host_path,
                        struct stat* info = nullptr);

// The names of one directory as a set that may answer "perhaps" for a name it does not hold
// (a Bloom filter of the case-folded names): a "perhaps" costs a look-up on disk, never a wrong
// answer, and the memory stays the same however many names the directory holds (a board keeps
// two notices a night per member warned or lapsed, and the run's memory may not grow with them).
struct NameSet {
  static constexpr size_t kBits = size_t{1} << 20;
  std::vector<uint64_t> words = std::vector<uint64_t>(kBits / 64);

  void Add(std::string_view name);
  // Whether the set may have held `name` before; it holds it afterwards.
  bool MayHoldThenAdd(std::string_view name);
};

// A directory a run creates files in, known by its device and inode whatever name leads to it.
struct KnownDirectory {
  dev_t device = 0;
  ino_t inode = 0;
  bool listed = false;  // false when it could not be read: every name is looked up on disk
  NameSet names;
};

// How the run named a directory: the DOS name up to the last separator, as given.
struct DirectoryName {
  std::string prefix;
  std::string host_dir;
  // What a new name in it is put after on the host: host_dir and a "/", without a leading "./".
  std::string host_prefix;
  size_t directory = 0;  // in RememberedNames::directories
};

// What a disk has learnt of the directories it creates files in.
struct RememberedNames {
  std::vector<KnownDirectory> directories;
  std::vector<DirectoryName> names;
};

// ResolveDosPath(name, true, ...) for a file about to be created, with a memory, `remembered`:
// the names of the directory are read on its first use and every name created in it since is
// remembered, so a name of which no case variant is there needs no look-up. Then `*unseen` is
// set, `*info` has st_mode 0, and the caller creates the file exclusively and, should that exact
// name have been made meanwhile, resolves it again with ResolveDosPath. A case variant that
// another program creates in the directory while the run goes on is not seen.
uint16_t ResolveNewName(RememberedNames& remembered, std::string_view name, std::string* host_path,
                        struct stat* info, bool* unseen);

// The spellings of the existing file `name` in its directory, when there is more than one (as
// "LKUSERS.DAT" and "lkusers.dat" beside it, which DOS would take for one name): `*used` is the
// entry an open of `name` finds (the exact spelling when it is there) and `*others` the rest, in
// byte order. `*others` is left empty when there is one spelling, or the directory cannot be read,
// and always on Windows, whose names have no second spelling.
void OtherSpellings(std::string_view name, std::string* used, std::vector<std::string>* others);

}  // namespace platform
