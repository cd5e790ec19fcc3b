// The platform layer's C library calls with a fault switch: a test arms one fault, and the nth
// call of that kind (counting from 1 after arming) fails with the chosen errno, or, for a read or
// a write, stores or returns fewer bytes than asked, or succeeds with Ctrl-Break pressed during
// it (SIGINT raised just before the call is made).
#pragma once

#include <string>

namespace testing_support {

enum class Call { kOpen, kRead, kWrite, kSeek, kFstat, kClose };

struct Fault {
  Call call = Call::kOpen;
  int nth = 1;
  int error = 0;        // errno to fail with; 0 with `short_by` for a short transfer
  size_t short_by = 0;  // a read or write that moves this many bytes fewer than asked
  // The descriptor whose calls count, or -1 for any but the standard streams. With the member
  // file opened first, descriptor 3 is always the member file; 2 is the console.
  int fd = -1;
  bool interrupt = false;  // instead of failing, the call succeeds with SIGINT raised during it
};

void ArmFault(const Fault& fault);
void DisarmFaults();

// Parses "call:nth:errno", "call:nth:short:N" or "call:nth:SIGINT" (call being open, read,
// write, seek, fstat or close; errno a name such as EIO), with an optional ":fd=N" at the end, for
// the test variant of the program. False when malformed.
bool ParseFault(const std::string& text, Fault* fault);

}  // namespace testing_support
