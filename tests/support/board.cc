// SPDX-License-Identifier: MIT
#include "support/board.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

// Gives a test a throwaway working directory and the bytes to put in it or compare with. A
// TempBoard moves the whole process into a new directory and moves it back on destruction, so
// relative paths given to the file helpers land there while it lives, and nested boards must end
// in reverse order. The record builders all go through MakeMember and the configuration texts
// through ConfigText. StandardSettings spells out by hand what StandardConfigLines holds as text,
// so a change to one needs the same change in the other.
TempBoard::TempBoard() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lapsekeeper-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  previous_dir = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

// Leaves the directory before deleting it. Errors go into `ignored` at each step, because an
// exception leaving a destructor would end the test program.
TempBoard::~TempBoard() {
  std::error_code ignored;
  std::filesystem::current_path(previous_dir, ignored);
  // Tests make files read-only; give the owner write access back so that the removal works
  // when not running as root.
  // Links are left alone: one may point at a device such as /dev/full.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
    if (entry.is_symlink(ignored)) continue;
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path, ignored);
}

// Binary mode keeps CR LF pairs as they are on disk. An empty file gives empty bytes, while one
// that cannot be opened throws.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a failed open, since the stream is then already in a failed state when it reaches
  // this test.
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // Follows links, so a link whose target is gone counts as absent, and so does a path whose
  // lookup fails.
  return std::filesystem::exists(path, ignored);
}

std::map<std::string, Bytes> FilesUnder(const std::string& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // The iterator goes down into directories by itself. They get no entry of their own, so an
    // empty one does not show in the map.
    if (entry.is_directory()) continue;
    const std::string path = std::filesystem::relative(entry.path(), dir).string();
    // Only regular files are opened: reading a FIFO with no writer would block the test.
    files[path] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes("(special)");
  }
  return files;
}

Bytes GoldenFile(const std::string& name) {
  return ReadFile(std::string(LAPSEKEEPER_SOURCE_DIR) + "/tests/e2e/golden/every_rule/" + name);
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so the sort is what lets a test compare the list
  // directly.
  std::sort(names.begin(), names.end());
  return names;
}

input::MemberRecord MakeMember(const std::string& name, int16_t level, uint32_t expiry) {
  input::MemberRecord record;
  for (size_t i = 0; i < record.bytes.size(); ++i) {
    // Offsets 0, 1 and 2 give 3, 10 and 17; offset 37 gives 262, which wraps to 6. As 7 is odd, no
    // value comes twice within 256 bytes.
    record.bytes[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  }
  record.bytes[0] = static_cast<uint8_t>(name.size());
  // A name too long for the record is cut at its end. Bytes after a short name keep the filler
  // instead of being zeroed.
  for (size_t i = 0; i < name.size() && i + 1 < record.bytes.size(); ++i) {
    record.bytes[i + 1] = static_cast<uint8_t>(name[i]);
  }
  // The setters must run after the filler loop, which would otherwise overwrite the level and
  // expiry.
  input::SetSecurityLevel(record, level);
  input::SetExpiry(record, expiry);
  return record;
}

input::MemberRecord LapsingMember(int n) {
  // The date packs to 0x50210000: (40 * 512 + 32 + 1) in the high half and a zero time below it.
  return MakeMember("Lapsing " + std::to_string(n), 50, PackedDate(2020, 1, 1));
}

input::MemberRecord GrantedMember(int n) {
  return MakeMember("Granted " + std::to_string(n), 20, 0);
}

input::MemberRecord PlainMember(int n) { return MakeMember("Plain " + std::to_string(n), 51, 0); }

Bytes MemberFileBytes(const std::vector<input::MemberRecord>& records) {
  Bytes bytes;
  for (const auto& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  }
  return bytes;
}

Bytes ConfigText(const std::vector<std::string>& lines) {
  Bytes text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

namespace {

constexpr char kWarningMessage[] = "Renew now to keep your access.";
constexpr char kExpiredMessage[] = "Your access has been lowered.";

}  // namespace

std::vector<std::string> StandardConfigLines() {
  return {"10",  "20 30",   "7",    "33 36 37",      "255 250 100 99 90",
          ".\\", "SUBSLOG", "TRUE", kWarningMessage, kExpiredMessage};
}

Bytes StandardConfig() { return ConfigText(StandardConfigLines()); }

Bytes StandardConfigWith(size_t line, const std::string& text) {
  std::vector<std::string> lines = StandardConfigLines();
  lines.at(line - 1) = text;
  return ConfigText(lines);
}

input::RunSettings StandardSettings() {
  return {.expired_level = 10,
          .free_level = 20,
          .free_days = 30,
          .warn_days = 7,
          .highlight_colour = 33,
          .message_colour = 36,
          .text_colour = 37,
          .exempt_levels = {255, 250, 100, 99, 90},
          .output_dir = ".\\",
          .report_name = "SUBSLOG",
          .clear_on_expiry = "TRUE",
          .warning_message = kWarningMessage,
          .expired_message = kExpiredMessage};
}

}  // namespace testing_support
