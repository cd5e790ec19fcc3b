// SPDX-License-Identifier: MIT
// A terminal of 80 x 25 cells in a test, fed the bytes the console sends, so that a test can ask
// what an operator's terminal would show rather than which bytes made it show that.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace testing_support {

struct ModelTerminal {
  struct Cell {
    char character = ' ';
    int foreground = 0;  // the ANSI foreground it was written in, 0 for the terminal's own
  };

  // Takes printable characters, CR, LF, the bell and the sequences ESC [ row ; column H,
  // ESC [ H, ESC [ 2 J and ESC [ n m. As a real terminal does, a character written in the last
  // column leaves the cursor there, and the next character goes to the start of the row below,
  // the screen scrolling up when that row would be past the last one. Returns false, and notes
  // the reason in `fault`, at the first byte it does not know.
  bool Take(const std::string& bytes);

  const Cell& At(int at_column, int at_row) const {
    return cells[static_cast<size_t>((at_row - 1) * 80 + at_column - 1)];
  }
  // The characters of row `at_row`, trailing blanks removed.
  std::string RowText(int at_row) const;

  std::array<Cell, 80 * 25> cells{};
  int column = 1;  // the cursor
  int row = 1;
  bool wrap_pending = false;  // the last character went to the last column
  int foreground = 0;
  int bells = 0;
  int colour_sequences = 0;  // ESC [ n m seen
  std::string fault;
};

// The ANSI foreground the console draws a PC colour in, 0 for the terminal's own.
int AnsiForeground(uint8_t pc_colour);

}  // namespace testing_support
