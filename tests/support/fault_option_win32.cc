#include "support/fault_option.h"

namespace testing_support {

bool ArmFaultOption(const std::string&) { return false; }

}  // namespace testing_support
