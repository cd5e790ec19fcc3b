// SPDX-License-Identifier: MIT
#include "input/digits.h"

namespace input {
namespace {

// The value of the digit `c` in `base`, or `base` itself for a byte that is none.
unsigned DigitValue(char c, unsigned base) {
  unsigned value = base;
  if (c >= '0' && c <= '9') value = static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') value = static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') value = static_cast<unsigned>(c - 'a' + 10);
  return value < base ? value : base;
}

}  // namespace

bool IsDigits(std::string_view text, unsigned base) {
  if (text.empty()) return false;
  for (char c : text) {
    if (DigitValue(c, base) == base) return false;
  }
  return true;
}

bool ReadDigits(std::string_view text, unsigned base, uint64_t most, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    const unsigned digit = DigitValue(c, base);
    if (digit == base) return false;
    // number * base + digit > most, asked without computing what could overflow.
    if (digit > most || number > (most - digit) / base) return false;
    number = number * base + digit;
  }
  *value = number;
  return true;
}

}  // namespace input
