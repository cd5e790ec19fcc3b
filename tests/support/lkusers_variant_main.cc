// lkusers with the test's clock: a leading --date=YYYY-MM-DD sets today, taken off before the
// tool sees its arguments.
#include <cstring>
#include <vector>

#include "lkusers/tool.h"
#include "support/fake_clock.h"

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  int i = 1;
  if (i < argc && std::strncmp(argv[i], "--date=", 7) == 0) {
    if (!testing_support::SetFakeDateFrom(argv[i] + 7)) return 120;
    ++i;
  }
  for (; i < argc; ++i) rest.push_back(argv[i]);
  rest.push_back(nullptr);
  return lkusers::ToolMain(static_cast<int>(rest.size()) - 1, rest.data());
}
