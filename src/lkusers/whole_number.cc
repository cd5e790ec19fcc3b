// SPDX-License-Identifier: MIT
#include "lkusers/whole_number.h"

namespace lkusers {

// Gathers decimal digits in 64 bits, applies the sign and only then checks the range, so "-32768"
// can meet a lowest of -32768. `*value` is written only on success. AllDigits takes no sign and
// sets no limit on length.
bool ParseWholeNumber(std::string_view text, int32_t lowest, int32_t highest, int32_t* value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Refuses a lone sign as well as an empty text.
  if (text.empty()) return false;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    // Far beyond any range asked for, and still far from overflowing.
    if (number > (int64_t{1} << 40)) return false;
  }
  if (negative) number = -number;
  if (number < lowest || number > highest) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace lkusers
