// lkusers with the test's clock and fault switch. Leading options, taken off before the tool
// sees its arguments:
//   --date=YYYY-MM-DD            today
//   --fault=CALL:ROLE:N:HOW      the Nth CALL on a file of ROLE fails (support/faulty_syscalls.h;
//                                not on Windows, which has no fault switch)
#include <cstring>
#include <vector>

#include "lkusers/tool.h"
#include "support/fake_clock.h"
#include "support/fault_option.h"

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strncmp(argv[i], "--date=", 7) == 0) {
      if (!testing_support::SetFakeDateFrom(argv[i] + 7)) return 120;
    } else if (std::strncmp(argv[i], "--fault=", 8) == 0) {
      if (!testing_support::ArmFaultOption(argv[i] + 8)) return 120;
    } else {
      break;
    }
  }
  for (; i < argc; ++i) rest.push_back(argv[i]);
  rest.push_back(nullptr);
  return lkusers::ToolMain(static_cast<int>(rest.size()) - 1, rest.data());
}
