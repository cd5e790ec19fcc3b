// SPDX-License-Identifier: MIT
// The one reader of digits: what counts as digits, and the ceiling that no length of digits gets
// past by wrapping round.
#include "input/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace input {
namespace {

TEST(Digits, ReadsUpToTheCeilingAndRefusesTheRest) {
  struct Case {
    const char* text;
    unsigned base;
    uint64_t most;
    bool read;
    uint64_t value;
  };
  const Case cases[] = {
      {"0", 10, 0, true, 0},
      {"366", 10, 366, true, 366},
      {"367", 10, 366, false, 0},
      {"7", 10, 5, false, 0},  // a single digit above the ceiling
      {"0000000000000000000000000000000000000042", 10, 99, true, 42},
      {"2147483647", 10, 0x7FFFFFFF, true, 0x7FFFFFFF},
      {"2147483648", 10, 0x7FFFFFFF, false, 0},
      {"18446744073709551615", 10, UINT64_MAX, true, UINT64_MAX},
      // 2^64 and 2^64 + 1, which wrap round to 0 and 1 in 64 bits.
      {"18446744073709551616", 10, UINT64_MAX, false, 0},
      {"18446744073709551617", 10, UINT64_MAX, false, 0},
      {"18446744073709551617", 10, 32767, false, 0},
      {"FFFFFFFF", 16, 0xFFFFFFFF, true, 0xFFFFFFFF},
      {"ffffFFFF", 16, 0xFFFFFFFF, true, 0xFFFFFFFF},
      {"100000000", 16, 0xFFFFFFFF, false, 0},
      {"1F", 10, 99, false, 0},  // a letter is no decimal digit
      {"1G", 16, 99, false, 0},
      {"", 10, 99, false, 0},
      {"+1", 10, 99, false, 0},
      {"-1", 10, 99, false, 0},
      {" 1", 10, 99, false, 0},
      {"1 ", 10, 99, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in base " + std::to_string(c.base));
    uint64_t value = 12345;
    EXPECT_EQ(ReadDigits(c.text, c.base, c.most, &value), c.read);
    EXPECT_EQ(value, c.read ? c.value : 12345) << "left alone when refused";
  }
}

TEST(Digits, TellsDigitsWhateverNumberTheyMake) {
  EXPECT_TRUE(IsDigits("18446744073709551617000", 10));
  EXPECT_TRUE(IsDigits("0", 10));
  EXPECT_TRUE(IsDigits("aF09", 16));
  EXPECT_FALSE(IsDigits("aF09", 10));
  EXPECT_FALSE(IsDigits("", 10));
  EXPECT_FALSE(IsDigits("12-3", 10));
}

}  // namespace
}  // namespace input
