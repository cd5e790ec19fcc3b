#include "base/status.h"

#include "platform/dos_error.h"
#include "platform/file.h"

namespace base {

Status Guard(uint16_t error, Where where) {
  uint16_t pending = platform::TakeClosingFailure();
  if (pending != 0) return Status{Ending::kRuntimeError, pending, where, true};
  if (error == platform::kInterrupted) return Status{Ending::kInterrupted, 0, where};
  if (platform::IsEndRequest(error)) {
    return Status{Ending::kInterrupted, platform::EndRequestSignal(error), where};
  }
  if (error != 0) return Status{Ending::kRuntimeError, error, where};
  return Ok();
}

}  // namespace base
