// SPDX-License-Identifier: MIT
// Member names between code page 437 and UTF-8: every byte has a character of its own, none of
// them a control character, and every shown name turns back into its bytes.
#include "input/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace input {
namespace {

struct GlyphCase {
  std::string cp437;
  std::string utf8;
};

TEST(Cp437Test, NamesShowAsThePcDrawsThem) {
  const GlyphCase cases[] = {
      {"Anna Smith", "Anna Smith"},
      {std::string("\0", 1), "\u2400"},  // drawn blank, but not to be taken for a space
      {"\x01\x02\x07\x0A\x0D\x1B\x1F", "\u263A\u263B\u2022\u25D9\u266A\u2190\u25BC"},
      {"\x7F", "\u2302"},
      {"\x80\x81\x9E\x9F", "\u00C7\u00FC\u20A7\u0192"},
      {"\xB0\xC9\xCD\xBB\xDB", "\u2591\u2554\u2550\u2557\u2588"},
      {"\xE1\xE3\xFA\xFD\xFE\xFF", "\u00DF\u03C0\u00B7\u00B2\u25A0\u00A0"},
      {"", ""},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(NameForTerminal(c.cp437), c.utf8);
  }
}

TEST(Cp437Test, EveryByteShowsPrintableAndComesBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string shown = NameForTerminal(all);
  for (char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << unsigned{byte};
  }
  std::string bad;
  std::optional<std::string> back = NameFromTerminal(shown, &bad);
  ASSERT_TRUE(back.has_value()) << bad;
  EXPECT_EQ(*back, all);
}

TEST(Cp437Test, AsciiControlCharactersAreTakenAsTheirBytes) {
  std::string bad;
  EXPECT_EQ(NameFromTerminal("a\tb", &bad), std::optional<std::string>("a\tb"));
}

TEST(Cp437Test, RefusesWhatCodePage437CannotHold) {
  const GlyphCase cases[] = {
      {"\xE2\x82\xAC",
       "Price \xE2\x82\xAC"
       "5"},  // the euro sign
      {"\xC4\x9F",
       "Do\xC4\x9F"
       "an"},                                    // g with breve
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // outside the basic plane
      {"\xC3", "Ren\xC3"},                       // cut short
      {"\xC0", "\xC0\x80"},                      // an overlong NUL
      {"\xED", "\xED\xA0\x80"},                  // a surrogate
      {"\xFF", "\xFF"},                          // a CP437 byte, not UTF-8
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string bad;
    EXPECT_FALSE(NameFromTerminal(c.utf8, &bad).has_value());
    EXPECT_EQ(bad, c.cp437);
  }
}

}  // namespace
}  // namespace input
