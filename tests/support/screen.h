// SPDX-License-Identifier: MIT
// Reading a console's grid in tests: a cell, a row's text, the cursor.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace testing_support {

inline const platform::console::Cell& CellAt(const platform::console::Console& con, int column,
                                             int row) {
  namespace console = platform::console;
  return console::View(con).cells[static_cast<size_t>((row - 1) * console::kColumns + column - 1)];
}

// The characters of `row`, trailing blanks removed.
inline std::string RowText(const platform::console::Console& con, int row) {
  std::string text;
  for (int column = 1; column <= platform::console::kColumns; ++column) {
    text += static_cast<char>(CellAt(con, column, row).character);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

inline void ExpectCursor(const platform::console::Console& con, int column, int row) {
  EXPECT_EQ(platform::console::View(con).column, column);
  EXPECT_EQ(platform::console::View(con).row, row);
}

}  // namespace testing_support
