// SPDX-License-Identifier: MIT
// The tests' recording disk: a disk that passes every call to the real one and logs each call
// (calls()), so that a test sees every call a run makes on its files, and apart from those each
// file it creates, each write (file, offset, bytes) and each sync (events()), so that a test can
// build the files a power cut would leave at any point of a run: whatever a file had on stable
// storage at the last sync before that point, and of its writes since, only those of the 4 KiB
// pages the test lets survive. A power cut may keep any set of the pages written since the last
// sync, in any order: the writes' own order is never trusted.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace testing_support {

struct DiskEvent {
  enum class Kind : uint8_t {
    kCreate,  // the file made new or emptied
    kWrite,   // `bytes` written at `offset`
    kSync,    // everything before it is on stable storage
  };
  Kind kind;
  std::string file;  // its name on the host, relative to the board directory; "" for a sync
  uint32_t offset = 0;
  std::string bytes = {};
};

// One call made on the disk, as the run made it: on `file` (its host name, relative to the board
// directory; "" for a sync) at `at`, the file's position or where the call put it, with `size`
// bytes. What each kind keeps beyond its file:
struct DiskCall {
  enum class Kind : uint8_t {
    kOpen,
    kCreate,     // either create, made or refused
    kLock,       // of the kind in `exclusive`
    kLockBoard,  // likewise, of the board directory that holds `file`
    kRead,       // `size` the bytes it gave, read from `at`
    kSeek,       // to `at`
    kLength,
    kAppend,  // `bytes` appended at `at`, the end of what the file holds and its buffer
    kWrite,   // `size` bytes at `at`
    kClose,
    kSync,
  };
  Kind kind;
  std::string file;
  uint32_t at = 0;
  uint32_t size = 0;
  std::string bytes = {};
  bool exclusive = false;
  uint16_t error = 0;  // what the call returned
};

// What a file holds after a power cut: its bytes, or nothing when it is not there.
using PowerCutFiles = std::map<std::string, std::optional<std::string>>;

// Which pages written since the last sync a power cut keeps: called with a file and the index of
// one of its 4 KiB pages (offset / 4096).
using PagesKept = std::function<bool(const std::string& file, uint32_t page)>;

class RecordingDisk : public platform::Disk {
 public:
  static constexpr uint32_t kPageSize = 4096;

  RecordingDisk();
  ~RecordingDisk() override;

  uint16_t Open(std::string_view name, platform::Access access, bool regular,
                platform::File* file) override;
  uint16_t CreateText(std::string_view name, platform::File* file) override;
  uint16_t CreateNew(std::string_view name, platform::File* file) override;
  void RememberInput(const platform::File& file) override;
  uint16_t Lock(platform::File& file, platform::Lock kind, int64_t* holder_pid) override;
  uint16_t LockBoard(std::string_view name, platform::Lock kind, int64_t* holder_pid,
                     platform::BoardLock* board) override;
  uint16_t Read(platform::File& file, void* data, uint32_t size, uint32_t* got) override;
  uint16_t Seek(platform::File& file, uint32_t position) override;
  uint16_t Length(platform::File& file, uint64_t* length) override;
  // Logged, then buffered as every disk buffers it, so that the buffer's writes are logged too.
  uint16_t Append(platform::File& file, std::initializer_list<std::string_view> pieces) override;
  uint16_t Write(platform::File& file, const void* data, uint32_t size) override;
  uint16_t Close(platform::File& file) override;
  uint16_t Sync(platform::ClosingFailure* failed) override;

  const std::vector<DiskCall>& calls() const { return calls_; }
  const std::vector<DiskEvent>& events() const { return events_; }

  // The calls of `kind` on `file`, in the order they were made.
  std::vector<DiskCall> CallsOn(const std::string& file, DiskCall::Kind kind) const;

  // The indexes in events() of the syncs.
  std::vector<size_t> SyncPoints() const;

  // Every file the run opened or made, as a power cut after the first `point` events leaves it:
  // as at the last sync among them (as before the run when there is none), with the pages of its
  // later writes that `kept` keeps written over it. Creates after the last sync are lost.
  PowerCutFiles PowerCut(size_t point, const PagesKept& kept) const;

  // PowerCut keeping none of the unsynced pages, or all of them.
  PowerCutFiles PowerCutLosingAll(size_t point) const;
  PowerCutFiles PowerCutKeepingAll(size_t point) const;

 private:
  // Notes what `name` holds before the run first touches it.
  void SeeFirst(std::string_view name);
  // Logs a call of `kind` on `file` and returns its `error`.
  uint16_t Log(DiskCall::Kind kind, const platform::File& file, uint32_t at, uint32_t size,
               uint16_t error);

  platform::RealDisk real_;
  std::vector<DiskCall> calls_;
  std::vector<DiskEvent> events_;
  std::map<std::string, std::optional<std::string>> before_;
};

// The host name of the DOS name `name` in the board directory: "/" for "\", no leading "./".
std::string HostName(std::string_view name);

}  // namespace testing_support
