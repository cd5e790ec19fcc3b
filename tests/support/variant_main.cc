// SPDX-License-Identifier: MIT
// The program with the test's clock and fault switch. Leading options, taken off before the
// program sees its arguments:
//   --date=YYYY-MM-DD            the system date
//   --times=HH:MM:SS,HH:MM:SS    the time-of-day readings, in turn
//   --fault=CALL:ROLE:N:HOW      the Nth CALL on a file of ROLE fails (support/faulty_syscalls.h);
//                                with a signal's name for HOW (SIGINT for Ctrl-Break, SIGTERM,
//                                SIGHUP, SIGQUIT), that signal arrives during it
//                                (not on Windows, which has no fault switch)
//   --fault-note=PATH            at the end, writes "struck" or "missed" to PATH (whether the
//                                fault found its call), then the calls made, one a line
//   --fail-allocation=N          the Nth allocation of memory the program makes fails, once,
//                                with std::bad_alloc, as when memory runs out
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "run/program.h"
#include "support/fake_clock.h"
#include "support/fault_option.h"

namespace {

bool ParseTimes(const std::string& text, std::vector<platform::TimeReading>* times) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    std::string one = text.substr(start, end == std::string::npos ? end : end - start);
    unsigned h = 0, m = 0, s = 0, c = 0;
    int fields = std::sscanf(one.c_str(), "%u:%u:%u.%u", &h, &m, &s, &c);
    if (fields < 3) return false;
    times->push_back({static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(s),
                      static_cast<uint16_t>(c)});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// Allocations left until the one that fails; 0 for none to fail.
long g_allocations_left = 0;

}  // namespace

// Every allocation of the program goes through here; the one chosen fails.
void* operator new(std::size_t size) {
  if (g_allocations_left > 0 && --g_allocations_left == 0) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  const char* note_path = nullptr;
  long fail_allocation = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--date=", 7) == 0) {
      if (!testing_support::SetFakeDateFrom(arg + 7)) return 120;
    } else if (std::strncmp(arg, "--times=", 8) == 0) {
      std::vector<platform::TimeReading> times;
      if (!ParseTimes(arg + 8, &times)) return 120;
      testing_support::SetFakeTimes(times);
    } else if (std::strncmp(arg, "--fault=", 8) == 0) {
      if (!testing_support::ArmFaultOption(arg + 8)) return 120;
    } else if (std::strncmp(arg, "--fault-note=", 13) == 0) {
      note_path = arg + 13;
    } else if (std::strncmp(arg, "--fail-allocation=", 18) == 0) {
      fail_allocation = std::atol(arg + 18);
      if (fail_allocation <= 0) return 120;
    } else {
      break;
    }
  }
  for (; i < argc; ++i) rest.push_back(argv[i]);
  rest.push_back(nullptr);
  // Counted from the program's start, not the options'.
  g_allocations_left = fail_allocation;
  int status = run::ProgramMain(static_cast<int>(rest.size()) - 1, rest.data());
  if (note_path != nullptr) {
    if (std::FILE* note = std::fopen(note_path, "w")) {
      std::fputs(testing_support::FaultNote().c_str(), note);
      std::fclose(note);
    }
  }
  return status;
}
