// SPDX-License-Identifier: MIT
#include "nightly/night.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

Outcome Done() { return {}; }
Outcome Failed(int status, std::string words) { return {status, std::move(words)}; }

bool ReadPaths(std::string_view bytes, Paths* paths) {
  Paths read;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    std::string value(line.substr(equals + 1));
    if (key == "member_file") read.member_file = std::move(value);
    if (key == "settings_file") read.settings_file = std::move(value);
    if (key == "output_dir") read.output_dir = std::move(value);
    if (key == "report") read.report = std::move(value);
    if (key == "board") read.board = std::move(value);
  }
  if (read.member_file.empty() || read.settings_file.empty() || read.output_dir.empty() ||
      read.report.empty()) {
    return false;
  }
  *paths = std::move(read);
  return true;
}

std::string LastPart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

Outcome OpenNight(const std::string& path, Night* night) {
  const Handle here = platform::job::WorkingDirectory();
  if (int error = platform::job::OpenDirectory(here, path, Follow::kNo, &night->dir); error != 0) {
    return Failed(kExitNoInput,
                  "no such directory: " + path + " (" + platform::job::ErrorWords(error) + ")");
  }
  night->path = path;
  std::string marker;
  std::string paths;
  if (ReadFile(night->dir, files::kMarker, Follow::kNo, &marker) != 0 ||
      ReadFile(night->dir, files::kPaths, Follow::kNo, &paths) != 0 ||
      !ReadPaths(paths, &night->paths)) {
    return Failed(kExitNoInput, path + " is not a night's copies of lapsekeeper-nightly (no " +
                                    files::kMarker + " and " + files::kPaths + " files)");
  }
  // The names are relative to the board directory: the rest of the night works from there.
  if (!night->paths.board.empty()) {
    if (int error =
            platform::job::OpenDirectory(here, night->paths.board, Follow::kYes, &night->board);
        error != 0) {
      return Failed(kExitNoInput, "cannot enter the board directory " + night->paths.board + ": " +
                                      platform::job::ErrorWords(error));
    }
  } else {
    night->board = platform::job::WorkingDirectory();
  }
  if (int error = platform::job::Enter(night->board); error != 0) {
    return Failed(kExitNoInput, "cannot enter the board directory " + night->paths.board + ": " +
                                    platform::job::ErrorWords(error));
  }
  night->report_name = LastPart(night->paths.report);
  return Done();
}

std::string RecordValue(std::string_view record, std::string_view key) {
  while (!record.empty()) {
    const size_t end = record.find('\n');
    const std::string_view line = record.substr(0, end);
    record.remove_prefix(end == std::string_view::npos ? record.size() : end + 1);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
  }
  return "";
}

bool Exists(const Handle& dir, const std::string& name) {
  platform::job::Identity identity;
  return platform::job::DescribeIn(dir, name, &identity) == 0;
}

int ReadFile(const Handle& dir, const std::string& name, Follow follow, std::string* bytes) {
  Handle file;
  if (int error = platform::job::OpenFile(dir, name, follow, false, &file); error != 0) {
    return error;
  }
  return platform::job::ReadAll(file, bytes);
}

int MakeFile(const Handle& dir, const std::string& name, std::string_view bytes) {
  Handle file;
  if (int error = platform::job::CreateFile(dir, name, &file); error != 0) return error;
  if (int error = platform::job::Append(file, bytes); error != 0) return error;
  return file.Close();
}

int ReplaceFile(const Handle& dir, const std::string& name, std::string_view bytes, uint32_t mode) {
  // The temporary's name cannot have been planted ahead: it is made exclusively, and another
  // is tried when a name is taken.
  std::string temporary;
  Handle file;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temporary = name + ".lknightly-" + std::to_string(attempt);
    error = platform::job::CreateFile(dir, temporary, &file);
  }
  if (error != 0) return error;
  error = platform::job::SetMode(file, mode);
  if (error == 0) error = platform::job::Append(file, bytes);
  if (error == 0) error = platform::job::Sync(file);
  if (error == 0) error = file.Close();
  if (error == 0) error = platform::job::Rename(dir, temporary, name);
  if (error != 0) platform::job::Remove(dir, temporary);
  return error;
}

bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kMark = ".lknightly-";
  const size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view count = name.substr(mark + kMark.size());
  return !count.empty() && count.size() <= 2 &&
         std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int WriteRecord(const Handle& dir, const std::string& name, std::string_view text) {
  if (int error = ReplaceFile(dir, name, text, 0600); error != 0) return error;
  return platform::job::Sync(dir);
}

int RemoveTree(const Handle& at, const std::string& name) {
  Handle dir;
  if (int error = platform::job::OpenDirectory(at, name, Follow::kNo, &dir); error != 0) {
    return error;
  }
  std::vector<platform::job::Entry> entries;
  if (int error = platform::job::ListDirectory(dir, &entries); error != 0) return error;
  for (const platform::job::Entry& entry : entries) {
    const int error =
        entry.directory ? RemoveTree(dir, entry.name) : platform::job::Remove(dir, entry.name);
    if (error != 0 && error != ENOENT) return error;
  }
  return platform::job::RemoveDirectory(at, name);
}

std::string DateNow() {
  const platform::DateReading date = platform::ReadDate();
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date.year, date.month, date.day);
  return text;
}

std::string TimeNow() {
  const platform::TimeReading time = platform::ReadTime();
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", time.hours, time.minutes, time.seconds);
  return DateNow() + " " + text;
}

}  // namespace nightly
