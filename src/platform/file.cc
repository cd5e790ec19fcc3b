// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <utility>

#include "platform/dos_error.h"
#include "platform/file_shared.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// A text write is skipped while a closing failure waits for the next error test, as DOS keeps
// it until it is asked for.
bool Skipped(const File& file) {
  return file.disk != nullptr && file.disk->closing_failure.error != 0;
}

}  // namespace

uint16_t FlushTextBuffer(File& file) {
  if (file.buffer.empty()) return 0;
  if (file.unwritten) {
    file.buffer.clear();
    return 0;
  }
  uint16_t err = WriteAll(file.fd, file.buffer.data(), file.buffer.size());
  // Whether or not it got out, the buffer is done with: a failure ends the run.
  file.buffer.clear();
  return err;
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

uint16_t WriteBytes(File& file, const void* data, uint32_t size) {
  // A disk that writes nothing takes the bytes as a run's disk stores them.
  uint16_t err = file.disk != nullptr && file.disk->kind == DiskKind::kUnwritten
                     ? 0
                     : WriteAll(file.fd, data, size);
  // After a failure the run ends and the position is not asked for again.
  if (err == 0) file.position += size;
  return err;
}

void HoldText(File& file, std::string_view text) {
  if (!Skipped(file)) file.buffer.append(text);
}

uint16_t WriteText(File& file, std::string_view text) {
  if (Skipped(file)) return 0;
  file.buffer.append(text);
  if (file.buffer.size() >= File::kTextBufferSize) return FlushTextBuffer(file);
  return 0;
}

uint16_t WriteText(File& file, std::initializer_list<std::string_view> pieces) {
  if (Skipped(file)) return 0;
  for (std::string_view piece : pieces) file.buffer.append(piece);
  if (file.buffer.size() >= File::kTextBufferSize) return FlushTextBuffer(file);
  return 0;
}

uint16_t WriteOutText(File& file) {
  if (Skipped(file)) return 0;
  return FlushTextBuffer(file);
}

uint16_t Tell(File& file, uint32_t* position) {
  *position = file.position;
  return 0;
}

void CloseLater(File& file) {
  Disk* disk = file.disk;
  uint16_t err = Close(file);
  if (err != 0 && disk != nullptr && disk->closing_failure.error == 0) {
    disk->closing_failure = {err, file.role, file.name};
  }
}

bool ClosingFailurePending(const Disk& disk) { return disk.closing_failure.error != 0; }

ClosingFailure TakeClosingFailure(Disk& disk) {
  ClosingFailure failure = std::move(disk.closing_failure);
  disk.closing_failure = {};
  return failure;
}

}  // namespace platform
