// SPDX-License-Identifier: MIT
#include "support/recording_disk.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace testing_support {
namespace {

// Hands disk calls on to a real disk and keeps two logs: the calls with their outcome, and the
// changes and syncs that a power cut is replayed from. The first open or create of a name saves
// the file's bytes before the real call can change them. A cut is computed in memory from those
// bytes: events up to the last sync are applied whole, later writes page by page. Creates and
// syncs enter the second log only when they succeed, writes whether or not they do.
std::optional<std::string> ReadIfThere(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file puts no characters in `bytes` and sets its failbit, but str() still gives "", so
  // an empty file stays distinct from one that could not be opened.
  bytes << in.rdbuf();
  return bytes.str();
}

// Never shortens the file. A gap before `offset` becomes zeros: 2 bytes put at 5 into a 3-byte
// file make it 7 bytes long, with zeros at 3 and 4.
void Put(std::optional<std::string>& content, uint32_t offset, std::string_view bytes) {
  if (!content) content.emplace();
  if (content->size() < offset + bytes.size()) content->resize(offset + bytes.size(), '\0');
  std::copy(bytes.begin(), bytes.end(), content->begin() + offset);
}

}  // namespace

std::string HostName(std::string_view name) {
  std::string host(name);
  // Separators go first, so that the loop below strips ".\" too: ".\.\SUB\A.TXT" becomes
  // "SUB/A.TXT".
  std::replace(host.begin(), host.end(), '\\', '/');
  while (host.rfind("./", 0) == 0) host.erase(0, 2);
  return host;
}

RecordingDisk::RecordingDisk() = default;
RecordingDisk::~RecordingDisk() = default;

void RecordingDisk::SeeFirst(std::string_view name) {
  const std::string host = HostName(name);
  // The test is for the key, not for content: a name first seen absent has an entry holding
  // nothing, and must not be read again once the run has created it.
  if (before_.count(host) == 0) before_[host] = ReadIfThere(host);
}

uint16_t RecordingDisk::Log(DiskCall::Kind kind, const platform::File& file, uint32_t at,
                            uint32_t size, uint16_t error) {
  calls_.push_back({kind, HostName(file.name), at, size, "", false, error});
  return error;
}

std::vector<DiskCall> RecordingDisk::CallsOn(const std::string& file, DiskCall::Kind kind) const {
  std::vector<DiskCall> found;
  for (const DiskCall& call : calls_) {
    if (call.kind == kind && call.file == file) found.push_back(call);
  }
  return found;
}

uint16_t RecordingDisk::Open(std::string_view name, platform::Access access, bool regular,
                             platform::File* file) {
  SeeFirst(name);
  return Log(DiskCall::Kind::kOpen, *file, 0, 0, real_.Open(name, access, regular, file));
}

uint16_t RecordingDisk::CreateText(std::string_view name, platform::File* file) {
  SeeFirst(name);
  const uint16_t err = real_.CreateText(name, file);
  if (err == 0) events_.push_back({DiskEvent::Kind::kCreate, HostName(name)});
  return Log(DiskCall::Kind::kCreate, *file, 0, 0, err);
}

uint16_t RecordingDisk::CreateNew(std::string_view name, platform::File* file) {
  SeeFirst(name);
  const uint16_t err = real_.CreateNew(name, file);
  if (err == 0) events_.push_back({DiskEvent::Kind::kCreate, HostName(name)});
  return Log(DiskCall::Kind::kCreate, *file, 0, 0, err);
}

void RecordingDisk::RememberInput(const platform::File& file) { real_.RememberInput(file); }

uint16_t RecordingDisk::Lock(platform::File& file, platform::Lock kind, int64_t* holder_pid) {
  const uint16_t err = Log(DiskCall::Kind::kLock, file, 0, 0, real_.Lock(file, kind, holder_pid));
  // Log stores false for `exclusive`; its record is still the last one here.
  calls_.back().exclusive = kind == platform::Lock::kExclusive;
  return err;
}

uint16_t RecordingDisk::LockBoard(std::string_view name, platform::Lock kind, int64_t* holder_pid,
                                  platform::BoardLock* board) {
  const uint16_t err = real_.LockBoard(name, kind, holder_pid, board);
  calls_.push_back({DiskCall::Kind::kLockBoard, HostName(name), 0, 0, "",
                    kind == platform::Lock::kExclusive, err});
  return err;
}

uint16_t RecordingDisk::Read(platform::File& file, void* data, uint32_t size, uint32_t* got) {
  // Saved first, as the log needs where the read began, wherever the call leaves the position.
  const uint32_t at = file.position;
  *got = 0;
  // With `*got` cleared, a read that fails without setting it is logged as 0 bytes.
  const uint16_t err = real_.Read(file, data, size, got);
  return Log(DiskCall::Kind::kRead, file, at, *got, err);
}

uint16_t RecordingDisk::Seek(platform::File& file, uint32_t position) {
  return Log(DiskCall::Kind::kSeek, file, position, 0, real_.Seek(file, position));
}

uint16_t RecordingDisk::Length(platform::File& file, uint64_t* length) {
  return Log(DiskCall::Kind::kLength, file, file.position, 0, real_.Length(file, length));
}

uint16_t RecordingDisk::Append(platform::File& file,
                               std::initializer_list<std::string_view> pieces) {
  // With position 4096 and 100 bytes buffered, the pieces are logged at 4196.
  DiskCall call{DiskCall::Kind::kAppend, HostName(file.name),
                file.position + static_cast<uint32_t>(file.buffer.size())};
  for (std::string_view piece : pieces) call.bytes.append(piece);
  call.size = static_cast<uint32_t>(call.bytes.size());
  // The record goes in ahead of any writes that emptying the buffer logs. Those can move the
  // vector's storage, so the record is found again by index and not through a reference or back().
  const size_t logged = calls_.size();
  calls_.push_back(std::move(call));
  const uint16_t err = Disk::Append(file, pieces);
  calls_[logged].error = err;
  return err;
}

uint16_t RecordingDisk::Write(platform::File& file, const void* data, uint32_t size) {
  const uint32_t offset = file.position;
  const uint16_t err = real_.Write(file, data, size);
  // A failed write may have stored any part of its bytes: all of them are logged, and a power
  // cut decides which pages stay.
  events_.push_back({DiskEvent::Kind::kWrite, HostName(file.name), offset,
                     std::string(static_cast<const char*>(data), size)});
  return Log(DiskCall::Kind::kWrite, file, offset, size, err);
}

uint16_t RecordingDisk::Close(platform::File& file) {
  return Log(DiskCall::Kind::kClose, file, file.position, 0, real_.Close(file));
}

uint16_t RecordingDisk::Sync(platform::ClosingFailure* failed) {
  const uint16_t err = real_.Sync(failed);
  if (err == 0) events_.push_back({DiskEvent::Kind::kSync, ""});
  calls_.push_back({DiskCall::Kind::kSync, "", 0, 0, "", false, err});
  return err;
}

std::vector<size_t> RecordingDisk::SyncPoints() const {
  std::vector<size_t> points;
  for (size_t i = 0; i < events_.size(); ++i) {
    // For a sync at index i, PowerCut(i) is the cut just before it and PowerCut(i + 1) the cut
    // just after.
    if (events_[i].kind == DiskEvent::Kind::kSync) points.push_back(i);
  }
  return points;
}

PowerCutFiles RecordingDisk::PowerCut(size_t point, const PagesKept& kept) const {
  point = std::min(point, events_.size());
  size_t durable = 0;  // the events before the last sync among the first `point`
  for (size_t i = 0; i < point; ++i) {
    // For create, write, sync, write and `point` 4, `durable` is 2: events 0 and 1 are applied
    // whole, event 3 page by page. With no sync it stays 0 and every write counts as unsynced.
    if (events_[i].kind == DiskEvent::Kind::kSync) durable = i;
  }
  PowerCutFiles files = before_;
  for (size_t i = 0; i < durable; ++i) {
    const DiskEvent& event = events_[i];
    if (event.kind == DiskEvent::Kind::kCreate) files[event.file] = std::string();
    if (event.kind == DiskEvent::Kind::kWrite) Put(files[event.file], event.offset, event.bytes);
  }
  for (size_t i = durable; i < point; ++i) {
    const DiskEvent& event = events_[i];
    // Skipping a create also skips its emptying: old bytes stay under the kept pages, and a file
    // that was absent appears only if a page of it is kept.
    if (event.kind != DiskEvent::Kind::kWrite) continue;
    // Page by page: what a page of this write kept is written over what the file holds.
    uint32_t at = event.offset;
    const uint32_t end = event.offset + static_cast<uint32_t>(event.bytes.size());
    while (at < end) {
      // 5000 bytes at 4000 end at 9000 and are split at 4096 and 8192, into pages 0, 1 and 2.
      const uint32_t page = at / kPageSize;
      const uint32_t page_end = std::min(end, (page + 1) * kPageSize);
      if (kept(event.file, page)) {
        Put(files[event.file], at,
            std::string_view(event.bytes).substr(at - event.offset, page_end - at));
      }
      at = page_end;
    }
  }
  return files;
}

PowerCutFiles RecordingDisk::PowerCutLosingAll(size_t point) const {
  return PowerCut(point, [](const std::string&, uint32_t) { return false; });
}

PowerCutFiles RecordingDisk::PowerCutKeepingAll(size_t point) const {
  return PowerCut(point, [](const std::string&, uint32_t) { return true; });
}

}  // namespace testing_support
