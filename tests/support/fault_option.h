// The test variant's --fault= option: arms the fault switch (support/faulty_syscalls.h) where the
// build has one. A Windows build has none, its calls going straight to the system: there every
// --fault= is refused.
#pragma once

#include <string>

namespace testing_support {

// Parses `text` as support/faulty_syscalls.h's ParseFault does and arms that fault; false when
// malformed, or when the build has no fault switch.
bool ArmFaultOption(const std::string& text);

}  // namespace testing_support
