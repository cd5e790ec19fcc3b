// SPDX-License-Identifier: MIT
// The test variant's fault options: --fault= arms the fault switch (support/faulty_syscalls.h)
// where the build has one, and --fault-note= tells afterwards what it did. A Windows build has
// none, its calls going straight to the system: there every --fault= is refused.
#pragma once

#include <string>

namespace testing_support {

// Parses `text` as support/faulty_syscalls.h's ParseFault does and arms that fault; false when
// malformed, or when the build has no fault switch.
bool ArmFaultOption(const std::string& text);

// "struck" or "missed" and a line end, as the armed fault found its call or not, then the calls
// made, one a line. Without a fault switch, "missed" alone.
std::string FaultNote();

}  // namespace testing_support
