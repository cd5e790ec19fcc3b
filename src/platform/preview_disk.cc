// SPDX-License-Identifier: MIT
// The preview's disk: the run's questions asked of the system through a RealDisk it holds, and
// nothing made, emptied, written or synced.
#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/file.h"

namespace platform {

PreviewDisk::PreviewDisk() = default;
PreviewDisk::~PreviewDisk() = default;

uint16_t PreviewDisk::Open(std::string_view name, Access access, bool regular, File* file) {
  return system_.Open(name, access, regular, file);
}

uint16_t PreviewDisk::WouldCreate(std::string_view name, bool replacing, File* file) {
  CreateTarget target;
  if (uint16_t err = system_.LookUpCreate(name, replacing, would_make_, file, &target); err != 0) {
    return err;
  }
  // Held open as the run would hold it, by what it reached: no descriptor is kept.
  would_make_.push_back(std::move(target));
  holders_.push_back(file);
  file->open = true;
  return 0;
}

uint16_t PreviewDisk::CreateText(std::string_view name, File* file) {
  return WouldCreate(name, true, file);
}

uint16_t PreviewDisk::CreateNew(std::string_view name, File* file) {
  return WouldCreate(name, false, file);
}

void PreviewDisk::RememberInput(const File& file) { system_.RememberInput(file); }

uint16_t PreviewDisk::Lock(File& file, platform::Lock kind, int64_t* holder_pid) {
  return system_.Lock(file, kind, holder_pid);
}

uint16_t PreviewDisk::LockBoard(std::string_view name, platform::Lock kind, int64_t* holder_pid,
                                BoardLock* board) {
  return system_.LockBoard(name, kind, holder_pid, board);
}

uint16_t PreviewDisk::Read(File& file, void* data, uint32_t size, uint32_t* got) {
  return system_.Read(file, data, size, got);
}

uint16_t PreviewDisk::Seek(File& file, uint32_t position) { return system_.Seek(file, position); }

uint16_t PreviewDisk::Length(File& file, uint64_t* length) { return system_.Length(file, length); }

uint16_t PreviewDisk::Write(File& file, const void*, uint32_t size) {
  // Taken as a run's disk stores it.
  file.position += size;
  return 0;
}

uint16_t PreviewDisk::Close(File& file) {
  // An input, opened on the system.
  if (file.fd != -1) return system_.Close(file);
  file.open = false;
  const auto held = std::find(holders_.begin(), holders_.end(), &file);
  if (held != holders_.end()) {
    would_make_.erase(would_make_.begin() + std::distance(holders_.begin(), held));
    holders_.erase(held);
  }
  return 0;
}

uint16_t PreviewDisk::Sync(ClosingFailure*) { return 0; }

}  // namespace platform
