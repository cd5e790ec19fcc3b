// SPDX-License-Identifier: MIT
// How the program writes a count in its own lines (the closing lines, the preview's totals, the
// forecast): in decimal with a comma between thousands, so that 32,767 reads the same wherever it
// stands. The report's and the notices' bytes are not written so: other programs read those.
#pragma once

#include <cstdint>
#include <string>

namespace base {

// `value` in decimal with a comma between thousands: 1,389; -32,768.
std::string GroupedDecimal(int64_t value);

// `value` grouped, then `noun`, with an "s" unless the value is 1: "1 record", "32,767 records".
std::string Counted(int64_t value, const char* noun);

}  // namespace base
