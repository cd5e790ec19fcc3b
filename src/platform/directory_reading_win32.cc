// SPDX-License-Identifier: MIT
// Windows has no nightly job, so a board there has nights only if one was brought over: the
// calls go by path, and a reparse point (a symbolic link or a junction) is refused as a link is.
#include <windows.h>

#include <algorithm>

#include "platform/directory_reading.h"

namespace platform {
namespace {

// Does the same work by path: a ReadDirectory here holds only a path, which Within joins to a name
// for each later call, so no handle stays open between calls. OpenPath checks the attributes at a
// path before storing it, while ReadFileIn opens the file first and checks what the handle
// reached. An error code that ends a call goes through Failure, which gives its words and tells a
// missing name from other failures.
Reading Failure(DWORD error, std::string* why) {
  char text[256] = {};
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, text, sizeof text, nullptr);
  std::string words(text, size);
  // System messages end in a full stop and a line break, which would spoil a line they are quoted
  // in. When FormatMessageA finds no text it returns 0, `words` is empty, and the number is given
  // instead: code 5 would read "Windows error 5".
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  *why = words.empty() ? "Windows error " + std::to_string(error) : words;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Reading::kMissing;
  return Reading::kFailed;
}

std::string Within(const ReadDirectory& at, const std::string& name) {
  return at.path + "\\" + name;
}

// GetFileAttributesA reports on a link itself, not on its target. A link to a directory carries
// both the reparse and the directory attribute, so it passes when `follow` is set and is refused
// when it is not.
Reading OpenPath(const std::string& path, bool follow, ReadDirectory* dir, std::string* why) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure(GetLastError(), why);
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *why = "a link";
    return Reading::kRefused;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *why = "not a directory";
    return Reading::kRefused;
  }
  ReadDirectory opened;
  opened.path = path;
  *dir = std::move(opened);
  return Reading::kDone;
}

}  // namespace

// Only `path` carries anything here; `fd` stays -1, as nothing in these calls opens a descriptor.
ReadDirectory& ReadDirectory::operator=(ReadDirectory&& other) noexcept {
  fd = other.fd;
  path = std::move(other.path);
  other.fd = -1;
  return *this;
}

ReadDirectory::~ReadDirectory() = default;

Reading OpenHostDirectory(const std::string& path, ReadDirectory* dir, std::string* why) {
  return OpenPath(path, true, dir, why);
}

Reading OpenDirectoryIn(const ReadDirectory& at, const std::string& name, ReadDirectory* dir,
                        std::string* why) {
  return OpenPath(Within(at, name), false, dir, why);
}

Reading ListNames(const ReadDirectory& dir, std::vector<DirectoryEntry>* names, std::string* why) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Within(dir, "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Failure(GetLastError(), why);
  names->clear();
  do {
    const std::string name = found.cFileName;
    // In a do-while, continue goes to the condition, so FindNextFileA still moves on to the next
    // entry.
    if (name == "." || name == "..") continue;
    DirectoryEntry listed{name};
    listed.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A link to a directory has both attributes but is listed as a link only, as lstat would
    // describe it on POSIX.
    listed.directory = !listed.link && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    names->push_back(std::move(listed));
  } while (FindNextFileA(search, &found));
  // FindNextFileA returns false both at the end and on failure; the code telling them apart is
  // taken before FindClose can replace it.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return Failure(error, why);
  return Reading::kDone;
}

Reading ReadFileIn(const ReadDirectory& dir, const std::string& name, uint64_t most,
                   std::string* bytes, std::string* why) {
  // The reparse point itself is opened, not what it leads to, so that it can be refused.
  HANDLE file =
      CreateFileA(Within(dir, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(GetLastError(), why);
  Reading reading = Reading::kDone;
  BY_HANDLE_FILE_INFORMATION info;
  LARGE_INTEGER size;
  // Both questions are put to the open handle, so the answers are about the file that is read
  // below, whatever happens to the name.
  if (!GetFileInformationByHandle(file, &info) || !GetFileSizeEx(file, &size)) {
    reading = Failure(GetLastError(), why);
  } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
                 0 ||
             GetFileType(file) != FILE_TYPE_DISK) {
    *why = "not a regular file";
    reading = Reading::kRefused;
  } else if (static_cast<uint64_t>(size.QuadPart) > most) {
    *why = "longer than " + std::to_string(most) + " bytes";
    reading = Reading::kRefused;
  }
  bytes->clear();
  char buffer[65536];
  // A file refused above skips the loop and leaves `*bytes` empty. A read of 0 bytes is the end of
  // the file. The running total is held to `most` as well, since writers are let in by
  // FILE_SHARE_WRITE and the file may grow after its size was taken; a failure part way leaves in
  // `*bytes` what was read so far.
  while (reading == Reading::kDone) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      reading = Failure(GetLastError(), why);
    } else if (got == 0) {
      break;
    } else if (bytes->size() + got > most) {
      *why = "longer than " + std::to_string(most) + " bytes";
      reading = Reading::kRefused;
    } else {
      bytes->append(buffer, got);
    }
  }
  CloseHandle(file);
  return reading;
}

bool SameName(std::string_view a, std::string_view b) {
  // The names a night records are the job's ASCII ones.
  const auto folded = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  // The sizes are compared first because this form of std::equal takes no end for `b` and would
  // read past a shorter one. Bytes outside a to z are compared as they are.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return folded(x) == folded(y); });
}

}  // namespace platform
