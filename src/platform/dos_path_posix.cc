#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/syscalls.h"

namespace platform {
namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& dir, std::string_view part) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += part;
  return path;
}

// Looks for `part` in directory `dir`: the name as given when it exists, else the first entry
// (in byte order, so the choice is stable) that differs from it only in case. Returns 0 with
// `*found` empty when there is none, or the error of reading the directory.
uint16_t FindEntry(const std::string& dir, std::string_view part, std::string* found) {
  found->clear();
  struct stat info{};
  std::string exact = Join(dir, part);
  if (sys::Stat(exact.c_str(), &info) == 0) {
    *found = exact;
    return 0;
  }
  if (part == "." || part == "..") return 0;
  DIR* listing = sys::OpenDir(dir.c_str());
  if (listing == nullptr) return DosErrorFromErrno(errno, Op::kOpen);
  std::string best;
  while (struct dirent* entry = sys::ReadDir(listing)) {
    std::string_view candidate(entry->d_name);
    if (SameDosName(candidate, part) && (best.empty() || candidate < best)) {
      best = std::string(candidate);
    }
  }
  sys::CloseDir(listing);
  if (!best.empty()) *found = Join(dir, best);
  return 0;
}

}  // namespace

uint16_t ResolveDosPath(std::string_view name, bool creating, std::string* host_path) {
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
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string found;
    if (uint16_t err = FindEntry(dir, parts[i], &found); err != 0) return err;
    struct stat info{};
    if (found.empty() || sys::Stat(found.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return kPathNotFound;
    }
    dir = found;
  }
  std::string found;
  if (uint16_t err = FindEntry(dir, parts.back(), &found); err != 0) return err;
  if (found.empty()) {
    if (!creating) return kFileNotFound;
    found = Join(dir, parts.back());
  }
  // A plain relative name keeps its plain form ("LKUSERS.DAT", not "./LKUSERS.DAT").
  if (!absolute && found.rfind("./", 0) == 0) found.erase(0, 2);
  *host_path = found;
  return 0;
}

}  // namespace platform
