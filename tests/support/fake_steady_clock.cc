// SPDX-License-Identifier: MIT
#include "support/fake_steady_clock.h"

#include "platform/clock.h"

namespace testing_support {
namespace {

// Defines the platform's steady clock as a counter that moves on by g_step before it is returned,
// so the first reading is 1000 by default, not 0.
int64_t g_step = 1000;
int64_t g_now = 0;

}  // namespace

void SetFakeSteadyStep(int64_t microseconds) { g_step = microseconds; }

}  // namespace testing_support

namespace platform {

int64_t SteadyMicroseconds() {
  testing_support::g_now += testing_support::g_step;
  return testing_support::g_now;
}

}  // namespace platform
