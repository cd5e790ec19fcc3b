// SPDX-License-Identifier: MIT
#include "nightly/notice_list.h"

#include <charconv>

namespace nightly {
namespace {

// The lists open with a line that names them, so that no other file is read as one.
constexpr std::string_view kListingHead = "lapsekeeper-nightly notices 1\n";

void Field(std::string& out, std::string_view text) {
  out += text;
  out += '\0';
}

void Number(std::string& out, int64_t value) { Field(out, std::to_string(value)); }

// The next field of `bytes` at `*at`; false when no NUL ends one.
bool NextField(std::string_view bytes, size_t* at, std::string_view* field) {
  const size_t end = bytes.find('\0', *at);
  if (end == std::string_view::npos) return false;
  *field = bytes.substr(*at, end - *at);
  *at = end + 1;
  return true;
}

template <typename Int>
bool NextNumber(std::string_view bytes, size_t* at, Int* value) {
  std::string_view field;
  if (!NextField(bytes, at, &field) || field.empty()) return false;
  const auto read = std::from_chars(field.data(), field.data() + field.size(), *value);
  return read.ec == std::errc() && read.ptr == field.data() + field.size();
}

bool ReadHead(std::string_view bytes, std::string_view head, size_t* at) {
  if (bytes.substr(0, head.size()) != head) return false;
  *at = head.size();
  return true;
}

}  // namespace

bool IsNoticeName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  const std::string kind = Capitals(name.substr(dot));
  return kind == ".CLR" || kind == ".BBS";
}

bool IsListedName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7F) return false;
  }
  return IsNoticeName(name);
}

std::string NoticeName(int32_t record, bool clr) {
  return std::to_string(record) + (clr ? ".CLR" : ".BBS");
}

std::string Capitals(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

int ListNotices(const platform::job::Handle& dir, std::string_view report,
                std::vector<ListedNotice>* notices) {
  std::vector<platform::job::Entry> entries;
  if (int error = platform::job::ListDirectory(dir, &entries); error != 0) return error;
  notices->clear();
  const std::string report_capitals = Capitals(report);
  for (platform::job::Entry& entry : entries) {
    if (entry.directory || entry.link || !IsNoticeName(entry.name) ||
        Capitals(entry.name) == report_capitals) {
      continue;
    }
    ListedNotice notice;
    // A name gone meanwhile is no notice of the run's.
    if (platform::job::DescribeIn(dir, entry.name, &notice.identity) != 0 ||
        !notice.identity.regular) {
      continue;
    }
    notice.name = std::move(entry.name);
    notices->push_back(std::move(notice));
  }
  return 0;
}

std::string EncodeListing(const std::vector<ListedNotice>& notices) {
  std::string out(kListingHead);
  for (const ListedNotice& notice : notices) {
    Field(out, notice.name);
    Number(out, static_cast<int64_t>(notice.identity.device));
    Number(out, static_cast<int64_t>(notice.identity.inode));
    Number(out, static_cast<int64_t>(notice.identity.size));
    Number(out, notice.identity.modified_ns);
    Number(out, notice.identity.changed_ns);
  }
  return out;
}

bool DecodeListing(std::string_view bytes, std::vector<ListedNotice>* notices) {
  size_t at = 0;
  if (!ReadHead(bytes, kListingHead, &at)) return false;
  notices->clear();
  while (at < bytes.size()) {
    ListedNotice notice;
    std::string_view name;
    if (!NextField(bytes, &at, &name) || !NextNumber(bytes, &at, &notice.identity.device) ||
        !NextNumber(bytes, &at, &notice.identity.inode) ||
        !NextNumber(bytes, &at, &notice.identity.size) ||
        !NextNumber(bytes, &at, &notice.identity.modified_ns) ||
        !NextNumber(bytes, &at, &notice.identity.changed_ns)) {
      return false;
    }
    if (!IsListedName(name)) return false;
    notice.name = std::string(name);
    notices->push_back(std::move(notice));
  }
  return true;
}

bool Unchanged(const ListedNotice& listed, const platform::job::Identity& now) {
  const platform::job::Identity& was = listed.identity;
  return was.device == now.device && was.inode == now.inode && was.size == now.size &&
         was.modified_ns == now.modified_ns && was.changed_ns == now.changed_ns;
}

}  // namespace nightly
