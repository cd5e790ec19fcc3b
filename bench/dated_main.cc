// SPDX-License-Identifier: MIT
// The program as shipped, with one difference: the date comes from a leading --date=YYYY-MM-DD
// (the test build's clock, every time reading 10:00:00), so a benchmark board meets the same
// decisions on any day. The C library calls are the real ones.
#include <cstdio>
#include <cstring>
#include <vector>

#include "run/program.h"
#include "support/fake_clock.h"

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  int first = 1;
  if (argc > 1 && std::strncmp(argv[1], "--date=", 7) == 0) {
    unsigned year = 0, month = 0, day = 0;
    if (std::sscanf(argv[1] + 7, "%u-%u-%u", &year, &month, &day) != 3) return 120;
    testing_support::SetFakeDate(
        {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day)});
    first = 2;
  }
  for (int i = first; i < argc; ++i) rest.push_back(argv[i]);
  rest.push_back(nullptr);
  return run::ProgramMain(static_cast<int>(rest.size()) - 1, rest.data());
}
