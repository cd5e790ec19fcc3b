// The platform layer's C library calls with a fault switch: a test arms one fault, and the nth
// call of that kind (counting from 1 after arming) fails with the chosen errno, or, for a read or
// a write, stores or returns fewer bytes than asked.
#pragma once

#include <string>

namespace testing_support {

enum class Call { kOpen, kRead, kWrite, kSeek, kFstat, kClose };

struct Fault {
  Call call = Call::kOpen;
  int nth = 1;
  int error = 0;       // errno to fail with; 0 with `short_by` for a short transfer
  size_t short_by = 0;  // a read or write that moves this many bytes fewer than asked
  int fd_min = 3;      // only calls on descriptors from this one up count (3: skip the standard streams)
};

void ArmFault(const Fault& fault);
void DisarmFaults();

// Parses "call:nth:errno" or "call:nth:short:N" (call being open, read, write, seek, fstat or
// close; errno a name such as EIO), for the test variant of the program. False when malformed.
bool ParseFault(const std::string& text, Fault* fault);

}  // namespace testing_support
