// SPDX-License-Identifier: MIT
#include "support/terminal_model.h"

#include <cstdint>
#include <cstdlib>

#include "platform/console.h"

namespace testing_support {
namespace {

// Turns a byte stream into screen state with one pass over the bytes, each either changing the
// cells, cursor, colour or counters, or ending the pass with a reason in `fault`. That state lives
// in the struct and carries over between calls, so output may arrive in pieces, but an escape
// sequence must be whole within one call. Bytes before a refused one keep their effect. The colour
// mapping at the end gives tests the number to expect in a cell.
constexpr int kColumns = 80;
constexpr int kRows = 25;

}  // namespace

bool ModelTerminal::Take(const std::string& bytes) {
  auto cell = [this](int c, int r) -> Cell& {
    return cells[static_cast<size_t>((r - 1) * kColumns + c - 1)];
  };
  auto scroll = [&] {
    for (int r = 1; r < kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) cell(c, r) = cell(c, r + 1);
    }
    for (int c = 1; c <= kColumns; ++c) cell(c, kRows) = Cell{};
  };
  auto line_feed = [&] {
    if (row < kRows) {
      ++row;
    } else {
      scroll();
    }
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        fault = "ESC without [ at byte " + std::to_string(i);
        return false;
      }
      size_t end = i + 2;
      while (end < bytes.size() &&
             ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
        ++end;
      }
      if (end >= bytes.size()) {
        fault = "unfinished sequence at byte " + std::to_string(i);
        return false;
      }
      const std::string params = bytes.substr(i + 2, end - i - 2);
      const char final = bytes[end];
      if (final == 'H') {
        const size_t semicolon = params.find(';');
        row = params.empty() ? 1 : std::atoi(params.substr(0, semicolon).c_str());
        column =
            semicolon == std::string::npos ? 1 : std::atoi(params.substr(semicolon + 1).c_str());
        if (row < 1 || row > kRows || column < 1 || column > kColumns) {
          fault = "move off the screen: " + params;
          return false;
        }
        wrap_pending = false;
      } else if (final == 'J' && params == "2") {
        cells.fill(Cell{});
      } else if (final == 'm' && params.find(';') == std::string::npos) {
        const int n = std::atoi(params.c_str());
        if (n == 0 || (n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
          foreground = n;
        } else {
          fault = "colour " + params;
          return false;
        }
        ++colour_sequences;
      } else {
        fault = "sequence " + params + final;
        return false;
      }
      i = end;
    } else if (c == '\r') {
      column = 1;
      wrap_pending = false;
    } else if (c == '\n') {
      line_feed();
      wrap_pending = false;
    } else if (c == '\a') {
      ++bells;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      if (wrap_pending) {
        column = 1;
        line_feed();
        wrap_pending = false;
      }
      cell(column, row) = {c, foreground};
      if (column < kColumns) {
        ++column;
      } else {
        wrap_pending = true;
      }
    } else {
      fault = "control byte " + std::to_string(static_cast<int>(c));
      return false;
    }
  }
  return true;
}

std::string ModelTerminal::RowText(int r) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += At(c, r).character;
  // On a blank row the search gives npos, and npos + 1 wraps to 0, erasing everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int AnsiForeground(uint8_t pc_colour) {
  constexpr int kAnsi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  // The default is tested before masking, which would otherwise turn it into a table colour. PC
  // and ANSI order differ: 1 gives 34, 4 gives 31.
  return pc_colour == platform::console::kDefaultColour ? 0 : kAnsi[pc_colour & 0x0F];
}

}  // namespace testing_support
