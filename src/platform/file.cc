// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <utility>

#include "platform/board_lock.h"
#include "platform/dos_error.h"

namespace platform {
namespace {

// A text write is skipped while a closing failure waits for the next error test, as DOS keeps
// it until it is asked for.
bool Skipped(const File& file) {
  return file.disk != nullptr && file.disk->closing_failure.error != 0;
}

// Writes out a text output file's buffer and empties it, whether or not the write succeeded:
// a failure ends the run. Returns 0 or the error of the write.
uint16_t WriteOut(File& file) {
  if (file.buffer.empty()) return 0;
  uint16_t err =
      file.disk->Write(file, file.buffer.data(), static_cast<uint32_t>(file.buffer.size()));
  file.buffer.clear();
  return err;
}

// Every open and create starts so: the file takes the disk it is made on and the name it is
// asked for by.
void Name(Disk& disk, std::string_view name, File* file) {
  file->disk = &disk;
  file->name = name;
  file->refusal.clear();
  file->in_use_elsewhere = false;
  file->position = 0;
  file->written = false;
}

}  // namespace

Disk::~Disk() = default;

uint16_t Disk::LockBoard(std::string_view name, platform::Lock kind, int64_t* holder_pid,
                         BoardLock* board) {
  return LockDirectoryOf(name, kind, holder_pid, board);
}

uint16_t Disk::Append(File& file, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) file.buffer.append(piece);
  if (file.buffer.size() >= File::kTextBufferSize) return WriteOut(file);
  return 0;
}

File::~File() {
  if (!open) return;
  // The run ended without closing this file: keep what was written to it.
  if (text_output) WriteOut(*this);
  disk->Close(*this);
}

uint16_t OpenExisting(Disk& disk, std::string_view name, Access access, File* file) {
  Name(disk, name, file);
  file->text_output = false;
  return disk.Open(name, access, false, file);
}

uint16_t OpenRegular(Disk& disk, std::string_view name, Access access, File* file) {
  Name(disk, name, file);
  file->text_output = false;
  return disk.Open(name, access, true, file);
}

uint16_t CreateText(Disk& disk, std::string_view name, File* file) {
  Name(disk, name, file);
  file->text_output = true;
  // Not reserved: a notice fills only a small part of the buffer, and the report's grows to its
  // size once in a run.
  file->buffer.clear();
  return disk.CreateText(name, file);
}

uint16_t CreateNew(Disk& disk, std::string_view name, File* file) {
  Name(disk, name, file);
  file->text_output = false;
  return disk.CreateNew(name, file);
}

void RememberInput(const File& file) { file.disk->RememberInput(file); }

uint16_t LockWhole(File& file, Lock kind, int64_t* holder_pid) {
  *holder_pid = 0;
  return file.disk->Lock(file, kind, holder_pid);
}

uint16_t ReadBytes(File& file, void* data, uint32_t size) {
  auto* bytes = static_cast<char*>(data);
  uint32_t total = 0;
  while (total < size) {
    uint32_t got = 0;
    if (uint16_t err = ReadSome(file, bytes + total, size - total, &got); err != 0) return err;
    if (got == 0) return kDiskReadError;
    total += got;
  }
  return 0;
}

uint16_t ReadSome(File& file, void* data, uint32_t size, uint32_t* got) {
  return file.disk->Read(file, data, size, got);
}

uint16_t WriteBytes(File& file, const void* data, uint32_t size) {
  return file.disk->Write(file, data, size);
}

uint16_t Append(File& file, std::string_view text) {
  if (Skipped(file)) return 0;
  return file.disk->Append(file, {text});
}

uint16_t Append(File& file, std::initializer_list<std::string_view> pieces) {
  if (Skipped(file)) return 0;
  return file.disk->Append(file, pieces);
}

uint16_t Flush(File& file) {
  if (Skipped(file)) return 0;
  return WriteOut(file);
}

uint16_t Seek(File& file, uint32_t position) { return file.disk->Seek(file, position); }

uint16_t Tell(File& file, uint32_t* position) {
  *position = file.position;
  return 0;
}

uint16_t Length(File& file, uint64_t* length) { return file.disk->Length(file, length); }

uint16_t Close(File& file) {
  if (!file.open) return 0;
  const uint16_t err = file.text_output ? WriteOut(file) : 0;
  const uint16_t closed = file.disk->Close(file);
  return err != 0 ? err : closed;
}

void CloseTestedLater(File& file) {
  Disk* disk = file.disk;
  uint16_t err = Close(file);
  if (err != 0 && disk != nullptr && disk->closing_failure.error == 0) {
    disk->closing_failure = {err, file.role, file.name};
  }
}

uint16_t Sync(Disk& disk, ClosingFailure* failed) {
  *failed = {};
  return disk.Sync(failed);
}

bool ClosingFailurePending(const Disk& disk) { return disk.closing_failure.error != 0; }

ClosingFailure TakeClosingFailure(Disk& disk) {
  ClosingFailure failure = std::move(disk.closing_failure);
  disk.closing_failure = {};
  return failure;
}

}  // namespace platform
