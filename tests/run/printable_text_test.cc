// SPDX-License-Identifier: MIT
// How the closing lines show the names they carry: a host's text and a code page 437 name, where
// the locale's text is UTF-8 and where it is not. No byte reaches the terminal as a control.
#include <gtest/gtest.h>

#include <cstdlib>

#include "run/outcome_log.h"

namespace {

// The locale for the test's own calls, put back to the C locale the tests run in.
struct Locale {
  explicit Locale(const char* lc_all) { setenv("LC_ALL", lc_all, 1); }
  ~Locale() { setenv("LC_ALL", "C", 1); }
};

TEST(PrintableText, ShowsLettersAsTheLocaleHasThemAndControlsAsQuestionMarks) {
  struct Case {
    const char* lc_all;
    const char* text;
    const char* host;  // PrintableName
    const char* dos;   // PrintableDosText
  };
  const Case cases[] = {
      // A host directory in UTF-8, with an escape and a C1 control as UTF-8 and as a lone byte.
      {"C.UTF-8", "/srv/b\xC3\xA4r\x1B[2J\xC2\x9B\x9B", "/srv/b\xC3\xA4r?[2J??",
       "/srv/b\xE2\x94\x9C\xC3\xB1r?[2J\xE2\x94\xAC\xC2\xA2\xC2\xA2"},
      // Elsewhere bytes from 160 up pass as they are: the terminal's own character set.
      {"C", "/srv/b\xC3\xA4r\x1B[2J\xC2\x9B\x9B", "/srv/b\xC3\xA4r?[2J\xC2??",
       "/srv/b\xC3\xA4r?[2J\xC2??"},
      // A code page 437 name: A with diaeresis, a box corner, DEL.
      {"C.UTF-8", "NEWS\x8E\xDA\x7F", "NEWS???", "NEWS\xC3\x84\xE2\x94\x8C?"},
      {"C", "NEWS\x8E\xDA\x7F", "NEWS?\xDA?", "NEWS?\xDA?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lc_all);
    Locale locale(c.lc_all);
    EXPECT_EQ(run::PrintableName(c.text), c.host) << c.text;
    EXPECT_EQ(run::PrintableDosText(c.text), c.dos) << c.text;
  }
}

}  // namespace
