// SPDX-License-Identifier: MIT
// lkusers with the test's clock and fault switch. Leading options, taken off before the tool
// sees its arguments:
//   --date=YYYY-MM-DD            today
//   --fault=CALL:ROLE:N:HOW      the Nth CALL on a file of ROLE fails (support/faulty_syscalls.h;
//                                not on Windows, which has no fault switch)
#include <string>
#include <vector>

#include "lkusers/tool.h"
#include "platform/arguments.h"
#include "support/fake_clock.h"
#include "support/fault_option.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i].rfind("--date=", 0) == 0) {
      if (!testing_support::SetFakeDateFrom(args[i].c_str() + 7)) return 120;
    } else if (args[i].rfind("--fault=", 0) == 0) {
      if (!testing_support::ArmFaultOption(args[i].substr(8))) return 120;
    } else {
      break;
    }
  }
  return lkusers::ToolMain(
      std::vector<std::string>(args.begin() + static_cast<long>(i), args.end()));
}
