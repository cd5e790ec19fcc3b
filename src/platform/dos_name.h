// SPDX-License-Identifier: MIT
// DOS names as DOS keeps them, the same on every system: a part of a name is a base and an
// extension, each stored padded with blanks to its width, so blanks at the end of either are
// padding and not part of the name.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `name` with the blanks at the end of each part's base and extension taken off: "SUBSLOG "
// gives "SUBSLOG", "NEWS \\" gives "NEWS\\", "A B .C D " gives "A B.C D". Blanks inside stay,
// and so do "." and "..". Both "\\" and "/" separate the parts.
std::string WithoutPadding(std::string_view name);

// The letter `c` as DOS compares names: a to z become A to Z; every other byte stays, so the
// code page's own letters keep their case.
inline char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `a` and `b` are one name to DOS: equal but for the case of ASCII letters.
inline bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// `text` with every letter folded (FoldCase).
inline std::string Capitals(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

}  // namespace platform
