// SPDX-License-Identifier: MIT
// A steady clock of the test's choosing, linked in place of the real one: every reading is a
// fixed step later than the one before, so that what a run times depends on how often it asks,
// never on how fast the machine is.
#pragma once

#include <cstdint>

namespace testing_support {

// The step between readings, 1 ms unless set; the next reading is the first of the new steps.
void SetFakeSteadyStep(int64_t microseconds);

}  // namespace testing_support
