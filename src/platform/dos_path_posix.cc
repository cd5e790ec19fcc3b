// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/syscalls.h"

namespace platform {
namespace {

std::string Join(const std::string& dir, std::string_view part) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += part;
  return path;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Fills `*info` for `path`, following a link at its end when `follow`; false when there is no
// such entry.
bool StatEntry(const std::string& path, struct stat* info, bool follow = true) {
  return (follow ? sys::Stat(path.c_str(), info) : sys::Lstat(path.c_str(), info)) == 0;
}

// A name with few letters, such as a notice's "12.CLR", has few spellings: trying each is
// cheaper than reading a directory that may hold thousands of notices.
constexpr int kMostLettersToSpell = 4;

// Looks for `part` in directory `dir`: the name as given when it exists, else the entry that
// differs from it only in case, the first in byte order when there are several, so the choice
// is stable. Sets `*found` and `*info` to the entry and its status; `*found` empty and st_mode 0
// when there is none. Unless `follow`, a link is the entry itself, whether it leads anywhere or
// not: a file about to be created finds what stands in its place. Returns 0, or the error of
// reading the directory.
uint16_t FindEntry(const std::string& dir, std::string_view part, std::string* found,
                   struct stat* info, bool follow = true) {
  found->clear();
  *info = {};
  std::string exact = Join(dir, part);
  if (StatEntry(exact, info, follow)) {
    *found = exact;
    return 0;
  }
  *info = {};
  if (part == "." || part == "..") return 0;
  std::string best;
  std::vector<size_t> letters;
  for (size_t i = 0; i < part.size(); ++i) {
    if (IsLetter(part[i])) letters.push_back(i);
  }
  if (letters.size() <= kMostLettersToSpell) {
    for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
      std::string spelling(part);
      for (size_t k = 0; k < letters.size(); ++k) {
        char c = FoldCase(spelling[letters[k]]);
        spelling[letters[k]] = (mask >> k) & 1u ? static_cast<char>(c - 'A' + 'a') : c;
      }
      struct stat candidate {};
      if ((best.empty() || spelling < best) && StatEntry(Join(dir, spelling), &candidate, follow)) {
        best = spelling;
        *info = candidate;
      }
    }
  } else {
    DIR* listing = sys::OpenDir(dir.c_str());
    if (listing == nullptr) return DosErrorFromErrno(errno, Op::kOpen);
    while (struct dirent* entry = sys::ReadDir(listing)) {
      std::string_view candidate(entry->d_name);
      if (SameDosName(candidate, part) && (best.empty() || candidate < best)) {
        best = std::string(candidate);
      }
    }
    sys::CloseDir(listing);
    // A link that leads nowhere is still the entry of that name; its status stays empty.
    if (!best.empty() && !StatEntry(Join(dir, best), info, follow)) *info = {};
  }
  if (!best.empty()) *found = Join(dir, best);
  return 0;
}

// Splits `name` at its separators, dropping empty parts.
std::vector<std::string_view> SplitDosName(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Walks `parts`, each a directory that must exist, from the root or the current directory; sets
// `*dir` to the host path reached.
uint16_t WalkDirectories(const std::vector<std::string_view>& parts, size_t count, bool absolute,
                         std::string* dir) {
  std::string at(absolute ? "/" : ".");
  struct stat entry {};
  for (size_t i = 0; i < count; ++i) {
    std::string found;
    if (uint16_t err = FindEntry(at, parts[i], &found, &entry); err != 0) return err;
    if (found.empty() || !S_ISDIR(entry.st_mode)) return kPathNotFound;
    at = std::move(found);
  }
  *dir = std::move(at);
  return 0;
}

// A plain relative name keeps its plain form ("LKUSERS.DAT", not "./LKUSERS.DAT").
void DropCurrentDirectory(bool absolute, std::string* path) {
  if (!absolute && path->rfind("./", 0) == 0) path->erase(0, 2);
}

// The spelling of `part` that the directory may hold: as given, in capitals, or in small letters;
// "" for none of those.
std::string OneSpelling(const KnownDirectory& directory, std::string_view part) {
  std::string spelling(part);
  if (directory.spelled.MayHold(HashName(spelling, false))) return spelling;
  for (const bool capitals : {true, false}) {
    for (char& c : spelling) {
      c = capitals ? FoldCase(c) : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (spelling != part && directory.spelled.MayHold(HashName(spelling, false))) return spelling;
  }
  return "";
}

// The directory that `prefix` names, read on its first use; nullptr when its status cannot be
// had, and then the caller takes the long way.
const DirectoryName* KnowDirectory(RememberedNames& remembered, std::string_view prefix,
                                   const std::string& host_dir, bool absolute) {
  std::vector<KnownDirectory>& directories = remembered.directories;
  struct stat info {};
  if (!StatEntry(host_dir, &info)) return nullptr;
  size_t index = 0;
  while (index < directories.size() &&
         (directories[index].device != info.st_dev || directories[index].inode != info.st_ino)) {
    ++index;
  }
  if (index == directories.size()) {
    KnownDirectory& directory = directories.emplace_back();
    directory.device = info.st_dev;
    directory.inode = info.st_ino;
    if (DIR* listing = sys::OpenDir(host_dir.c_str())) {
      while (struct dirent* entry = sys::ReadDir(listing)) directory.Add(entry->d_name);
      sys::CloseDir(listing);
      directory.listed = true;
    }
  }
  std::string host_prefix = Join(host_dir, "");
  DropCurrentDirectory(absolute, &host_prefix);
  remembered.names.push_back({std::string(prefix), host_dir, std::move(host_prefix), index});
  return &remembered.names.back();
}

}  // namespace

// A name's hash, its ASCII letters folded to one case or as spelled.
uint64_t HashName(std::string_view name, bool fold) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : name)
    hash = (hash ^ static_cast<uint8_t>(fold ? FoldCase(c) : c)) * 0x100000001B3ull;
  return hash;
}

uint16_t ResolveDosPath(std::string_view name, bool creating, std::string* host_path,
                        struct stat* info) {
  const std::vector<std::string_view> parts = SplitDosName(name);
  if (parts.empty()) return kPathNotFound;
  const bool absolute = name[0] == '\\' || name[0] == '/';
  std::string dir;
  if (uint16_t err = WalkDirectories(parts, parts.size() - 1, absolute, &dir); err != 0) {
    return err;
  }
  std::string found;
  struct stat entry {};
  if (uint16_t err = FindEntry(dir, parts.back(), &found, &entry, !creating); err != 0) {
    return err;
  }
  if (found.empty()) {
    if (!creating) return kFileNotFound;
    found = Join(dir, parts.back());
  }
  DropCurrentDirectory(absolute, &found);
  *host_path = found;
  if (info != nullptr) *info = entry;
  return 0;
}

uint16_t ResolveNewName(RememberedNames& remembered, std::string_view name, std::string* host_path,
                        struct stat* info, bool* unseen) {
  *unseen = false;
  size_t part_at = name.size();
  while (part_at > 0 && name[part_at - 1] != '\\' && name[part_at - 1] != '/') --part_at;
  const std::string_view prefix = name.substr(0, part_at);
  const std::string_view part = name.substr(part_at);
  // A name ending in a separator, or in "." or "..", names what its parts before it name.
  if (part.empty() || part == "." || part == "..")
    return ResolveDosPath(name, true, host_path, info);

  const bool absolute = name[0] == '\\' || name[0] == '/';
  const DirectoryName* known = nullptr;
  for (const DirectoryName& candidate : remembered.names) {
    if (candidate.prefix == prefix) known = &candidate;
  }
  if (known == nullptr) {
    const std::vector<std::string_view> parts = SplitDosName(prefix);
    std::string dir;
    if (uint16_t err = WalkDirectories(parts, parts.size(), absolute, &dir); err != 0) return err;
    known = KnowDirectory(remembered, prefix, dir, absolute);
    if (known == nullptr) return ResolveDosPath(name, true, host_path, info);
  }
  KnownDirectory& directory = remembered.directories[known->directory];
  if (!directory.listed) return ResolveDosPath(name, true, host_path, info);

  *info = {};
  const uint64_t folded = HashName(part, true);
  if (!directory.folded.MayHoldThenAdd(folded)) {
    directory.spelled.Add(HashName(part, false));
    *unseen = true;
    *host_path = known->host_prefix;
    *host_path += part;
    return 0;
  }
  // One entry of this name in some case: its spelling is that of the name, or the name all in
  // capitals or all in small letters, as other programs store names; looked up, it is the entry.
  std::string found;
  if (!directory.shared.MayHold(folded)) {
    const std::string spelling = OneSpelling(directory, part);
    if (!spelling.empty()) {
      found = known->host_prefix + spelling;
      if (!StatEntry(found, info, false)) {
        found.clear();
        *info = {};
      }
    }
  }
  // Otherwise, or when the sets misled, the long way: as a name the run has not read.
  if (found.empty()) {
    if (uint16_t err = FindEntry(known->host_dir, part, &found, info, false); err != 0) return err;
    if (found.empty()) {
      found = Join(known->host_dir, part);
      directory.spelled.Add(HashName(part, false));
    }
    DropCurrentDirectory(absolute, &found);
  }
  *host_path = std::move(found);
  return 0;
}

void OtherSpellings(std::string_view name, std::string* used, std::vector<std::string>* others) {
  used->clear();
  others->clear();
  std::string host_path;
  if (ResolveDosPath(name, false, &host_path) != 0) return;
  const size_t slash = host_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
  *used = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  DIR* listing = sys::OpenDir(dir.c_str());
  if (listing == nullptr) return;
  while (struct dirent* entry = sys::ReadDir(listing)) {
    const std::string_view candidate(entry->d_name);
    if (candidate != *used && SameDosName(candidate, *used)) others->emplace_back(candidate);
  }
  sys::CloseDir(listing);
  std::sort(others->begin(), others->end());
}

}  // namespace platform
