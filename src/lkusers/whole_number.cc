// SPDX-License-Identifier: MIT
#include "lkusers/whole_number.h"

#include "input/digits.h"

namespace lkusers {

// Takes at most one sign off the front and leaves the rest to input::ReadDigits, so that the sign
// is applied and the range checked in 64 bits; `*value` is written only on success.
bool ParseWholeNumber(std::string_view text, int32_t lowest, int32_t highest, int32_t* value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Any magnitude above 2^31 is outside every range of 32-bit numbers.
  uint64_t magnitude = 0;
  if (!input::ReadDigits(text, 10, uint64_t{1} << 31, &magnitude)) return false;
  // "-2147483648" has the magnitude 2^31, which an int32_t could not hold before the sign is
  // applied.
  const auto number = static_cast<int64_t>(magnitude) * (negative ? -1 : 1);
  if (number < lowest || number > highest) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

bool AllDigits(std::string_view text) { return input::IsDigits(text, 10); }

}  // namespace lkusers
