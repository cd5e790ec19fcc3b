#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/syscalls.h"

namespace platform {
namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Join(const std::string& dir, std::string_view part) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += part;
  return path;
}

// True when directory entries `a` and `b` are one name to DOS: equal but for the case of ASCII
// letters.
bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Fills `*info` for `path`; false when there is no such entry.
bool StatEntry(const std::string& path, struct stat* info) {
  return sys::Stat(path.c_str(), info) == 0;
}

// A name with few letters, such as a notice's "12.CLR", has few spellings: trying each is
// cheaper than reading a directory that may hold thousands of notices.
constexpr int kMostLettersToSpell = 4;

// Looks for `part` in directory `dir`: the name as given when it exists, else the entry that
// differs from it only in case, the first in byte order when there are several, so the choice
// is stable. Sets `*found` and `*info` to the entry and its status; `*found` empty and st_mode 0
// when there is none. Returns 0, or the error of reading the directory.
uint16_t FindEntry(const std::string& dir, std::string_view part, std::string* found,
                   struct stat* info) {
  found->clear();
  *info = {};
  std::string exact = Join(dir, part);
  if (StatEntry(exact, info)) {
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
      if ((best.empty() || spelling < best) && StatEntry(Join(dir, spelling), &candidate)) {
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
    if (!best.empty() && !StatEntry(Join(dir, best), info)) *info = {};
  }
  if (!best.empty()) *found = Join(dir, best);
  return 0;
}

}  // namespace

uint16_t ResolveDosPath(std::string_view name, bool creating, std::string* host_path,
                        struct stat* info) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.empty()) return kPathNotFound;
  const bool absolute = name[0] == '\\' || name[0] == '/';
  std::string dir = absolute ? "/" : ".";
  struct stat entry {};
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string found;
    if (uint16_t err = FindEntry(dir, parts[i], &found, &entry); err != 0) return err;
    if (found.empty() || !S_ISDIR(entry.st_mode)) return kPathNotFound;
    dir = found;
  }
  std::string found;
  if (uint16_t err = FindEntry(dir, parts.back(), &found, &entry); err != 0) return err;
  if (found.empty()) {
    if (!creating) return kFileNotFound;
    found = Join(dir, parts.back());
  }
  // A plain relative name keeps its plain form ("LKUSERS.DAT", not "./LKUSERS.DAT").
  if (!absolute && found.rfind("./", 0) == 0) found.erase(0, 2);
  *host_path = found;
  if (info != nullptr) *info = entry;
  return 0;
}

}  // namespace platform
