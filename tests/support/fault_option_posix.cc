// SPDX-License-Identifier: MIT
#include "support/fault_option.h"
#include "support/faulty_syscalls.h"

namespace testing_support {

// Ties the fault option to the fault switch; text is parsed before anything is armed, so malformed
// text leaves an earlier fault in place.
bool ArmFaultOption(const std::string& text) {
  Fault fault;
  if (!ParseFault(text, &fault)) return false;
  ArmFault(fault);
  return true;
}

std::string FaultNote() { return (FaultStruck() ? "struck\n" : "missed\n") + CallTrace(); }

}  // namespace testing_support
