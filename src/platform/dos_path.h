// SPDX-License-Identifier: MIT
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

// A name's hash, its ASCII letters folded to one case or as spelled.
uint64_t HashName(std::string_view name, bool fold);

// A set of names, held as their hashes, that may answer "perhaps" for a name it does not hold (a
// Bloom filter): a "perhaps" costs a look-up on disk, never a wrong answer, and the memory stays
// the same however many names the directory holds. Not an exact set: with one (each folded name
// and its spelling), make bench took the storm board's peak memory, 65,534 notices at 32,767
// records, to 9,916 KiB against 3,480 KiB at one record, far over its budget of 256 KiB more;
// with these filters it is 3,444 KiB, and the run is no slower (1.03 of the floor against 1.05).
template <size_t kBits>
struct NameSet {
  static constexpr int kProbes = 5;
  std::vector<uint64_t> words = std::vector<uint64_t>(kBits / 64);

  template <typename Visit>
  static void Probe(uint64_t hash, Visit visit) {
    uint64_t step = (hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ull;
    step = (step ^ (step >> 32)) | 1u;
    for (int k = 0; k < kProbes; ++k) visit((hash + static_cast<uint64_t>(k) * step) % kBits);
  }
  void Add(uint64_t hash) {
    Probe(hash, [this](uint64_t bit) { words[bit / 64] |= uint64_t{1} << (bit % 64); });
  }
  bool MayHold(uint64_t hash) const {
    bool all = true;
    Probe(hash,
          [&](uint64_t bit) { all = all && (words[bit / 64] & (uint64_t{1} << (bit % 64))); });
    return all;
  }
  // Whether the set may have held `hash` before; it holds it afterwards.
  bool MayHoldThenAdd(uint64_t hash) {
    bool all = true;
    Probe(hash, [&](uint64_t bit) {
      const uint64_t mask = uint64_t{1} << (bit % 64);
      all = all && (words[bit / 64] & mask) != 0;
      words[bit / 64] |= mask;
    });
    return all;
  }
};

// A directory a run creates files in, known by its device and inode whatever name leads to it.
// Its names are held three ways: folded, to tell a name of which no case variant is there; as
// spelled, to tell which spelling to look up; and the folded names that more than one entry
// shares, for which the first in byte order must be searched for.
struct KnownDirectory {
  dev_t device = 0;
  ino_t inode = 0;
  bool listed = false;  // false when it could not be read: every name is looked up on disk
  NameSet<size_t{1} << 20> folded;
  NameSet<size_t{1} << 20> spelled;
  NameSet<size_t{1} << 16> shared;

  void Add(std::string_view name) {
    const uint64_t hash = HashName(name, true);
    if (folded.MayHoldThenAdd(hash)) shared.Add(hash);
    spelled.Add(HashName(name, false));
  }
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
