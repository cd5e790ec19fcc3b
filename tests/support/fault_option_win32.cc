// SPDX-License-Identifier: MIT
#include "support/fault_option.h"

namespace testing_support {

// Serves builds without a fault switch: arming is refused and the note is constant.
bool ArmFaultOption(const std::string&) { return false; }

std::string FaultNote() { return "missed\n"; }

}  // namespace testing_support
