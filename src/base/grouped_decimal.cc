// SPDX-License-Identifier: MIT
#include "base/grouped_decimal.h"

namespace base {

std::string GroupedDecimal(int64_t value) {
  // The magnitude as unsigned, so that the most negative value has one too.
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string grouped = value < 0 ? "-" : "";
  for (size_t at = 0; at < digits.size(); ++at) {
    if (at != 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string Counted(int64_t value, const char* noun) {
  return GroupedDecimal(value) + " " + noun + (value == 1 ? "" : "s");
}

}  // namespace base
